#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// A charge item as a month's readings take it: its price of now and how it is charged. The count
// type decides: one whose name says 面积 is charged by the room's area, one whose name says 固定 is
// its price each month without a count (the statement's "固定值"), and every other item by meter
// readings, as the statement bills them.
struct ReadingItem
{
    enum class Kind { Metered, Area, Fixed };

    qlonglong id = 0;
    QString name; // 科目
    QVariant price; // 单价 now, which new charges keep
    QVariant chargeType; // the count type's name, as the statement shows it
    Kind kind = Kind::Metered;

    static Kind kindOf(const QVariant& chargeType);
    // The item of that name; nothing when there is none. Database failures are thrown as DbError.
    static std::optional<ReadingItem> find(const QString& name);
};
