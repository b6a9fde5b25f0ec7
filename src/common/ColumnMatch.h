#pragma once

#include "Sheet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// A column a sheet is read for, and the headings it is known by.
struct ColumnField
{
    QString name; // as the program names it: "楼号"
    QStringList headings; // headings taken for it as they stand, the name included
    // With no heading taken as it stands, a single heading that ends in this is: "水表读数" for
    // "读数". Empty: only the headings above.
    QString ending;
};

// Finds a sheet's columns by their headings. Headings are compared without blanks, without a note
// in brackets ("读数(吨)"), without a colon at the end, with full-width letters and digits as
// their plain forms and letter case aside. The clerk confirms what is found; nothing is guessed
// where two columns fit one field equally well.
namespace ColumnMatch {

QString normalized(const QString& heading);

// The texts of the sheet's first line, the headings.
QStringList headings(const Sheet& sheet);

// For each field, the column taken for it, -1 for none. A column serves one field at most. A field
// that two columns fit equally well gets none, and its name goes into *ambiguous.
QVector<int> match(
    const QStringList& headings, const QList<ColumnField>& fields, QStringList* ambiguous = nullptr);

// A cell's text as a sheet's column gives it: blanks around it gone, full-width digits and letters
// as their plain forms (as a Chinese input method may type them).
QString cellText(const SheetCell& cell);

} // namespace ColumnMatch
