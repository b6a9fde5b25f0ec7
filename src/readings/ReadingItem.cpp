/*
 * Looks up a charge item by name and sorts its charge type into one of three kinds.
 */
#include "ReadingItem.h"

#include <Recordset.h>
#include <clsCurrentDb.h>

ReadingItem::Kind ReadingItem::kindOf(const QVariant& chargeType)
{
    const QString type = chargeType.toString();
    // 面积 is tested before 固定, so a type containing both is Area. A null type, or one with neither,
    // is Metered.
    if (type.contains(QStringLiteral("面积")))
        return Kind::Area;
    if (type.contains(QStringLiteral("固定")))
        return Kind::Fixed;
    return Kind::Metered;
}

std::optional<ReadingItem> ReadingItem::find(const QString& name)
{
    // The first item of that name, as fee entry takes it.
    RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(
        QStringLiteral(
            "SELECT s.ID, s.\"科目\", s.\"单价\", k.Name FROM tblSubject s LEFT JOIN tblClass k ON "
            "s.ClassID = k.ID WHERE s.\"科目\" = ? ORDER BY s.ID"),
        {name});
    // No match gives nullopt. When several items share the name, the lowest ID wins. The LEFT JOIN
    // keeps an item with no class, and its empty charge type makes it Metered.
    if (rs->RecordCount() == 0)
        return std::nullopt;
    ReadingItem item;
    item.id = rs->value(0).toLongLong();
    item.name = rs->value(1).toString();
    item.price = rs->value(2);
    item.chargeType = rs->value(3);
    item.kind = kindOf(item.chargeType);
    return item;
}
