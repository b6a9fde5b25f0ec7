#pragma once

#include <ColumnMatch.h>
#include <Sheet.h>

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

class clsCurrentDb;

// A sheet of residents with the register's columns, taken in whole or not at all: every line is
// checked as the resident register checks a new resident (an owner number of digits that no
// resident has, the room within its building, the age a whole number) and only a sheet without a
// refused line is written, in one transaction. Database errors reach the caller as DbError.
namespace ResidentImport {

enum Field { Number, Name, Sex, Age, Phone, Nation, Note, MovedIn, MovedOut, Building, Room, FieldCount };

// The register's columns, by the headings of its fields and of its export.
QList<ColumnField> fields();

// The column of each field (indexed by Field), -1 for none; fields two columns fit equally well go
// into *ambiguous.
QVector<int> match(const QStringList& headings, QStringList* ambiguous = nullptr);
// What the columns lack, in the program's words: the owner number and the name are needed.
QString missing(const QVector<int>& columns);

// One line of the sheet as the register would hold it.
struct Resident
{
    int line = 0;
    QString number;
    QString name;
    QString sex;
    QVariant age; // a whole number, or null
    QString phone;
    QString nation;
    QString note;
    QVariant movedIn; // the stored date text, or null
    QVariant movedOut;
    QString building;
    QString room;
    QVariant roomId; // null when no room is named
    QString problem; // why the line is refused; empty when it is not
};

// The lines under the headings, each checked.
QList<Resident> check(clsCurrentDb& db, const Sheet& sheet, const QVector<int>& columns);
int refusedCount(const QList<Resident>& residents);

// Writes every resident in one transaction, after checking the owner numbers once more inside it
// (another workstation may have taken one since). Returns the number written: all of them, or none
// when any line is refused, in which case the lines say why.
int write(clsCurrentDb& db, QList<Resident>& residents);

// One line per refused resident and a last line with the count, for the clerk and for the record.
QString report(const QList<Resident>& residents);

} // namespace ResidentImport
