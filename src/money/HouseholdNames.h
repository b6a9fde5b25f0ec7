#pragma once

#include <QCollator>
#include <QHash>
#include <QString>
#include <QVector>
#include <algorithm>

class clsCurrentDb;

// What names a household on lists and pages: its building, room, owner number and name.
namespace HouseholdNames {

struct Names
{
    QString building; // empty when the resident has no room
    QString room;
    QString number;
    QString name;
};

// Every resident's names, by the resident's record.
QHash<qint64, Names> read(clsCurrentDb& db);
// One resident's names; empty names for a record that is not there.
Names of(clsCurrentDb& db, qint64 member);

// Orders households as the office walks the estate: by building, room and owner number, numbers
// within them by their value ("2号楼" before "10号楼").
template <typename T> void sort(QVector<T>& households)
{
    QCollator collator;
    collator.setNumericMode(true);
    std::stable_sort(households.begin(), households.end(), [&collator](const T& a, const T& b) {
        if (int c = collator.compare(a.building, b.building))
            return c < 0;
        if (int c = collator.compare(a.room, b.room))
            return c < 0;
        return collator.compare(a.number, b.number) < 0;
    });
}

} // namespace HouseholdNames
