#pragma once

#include <ColumnMatch.h>
#include "ReadingSheet.h"
#include <Sheet.h>

#include <QList>
#include <QString>

// A sheet of readings, as a meter reader brings it: a heading line, then a line per room with its
// building and room number (or the owner number) and the reading. The lines become the rows of a
// month's readings, each room looked up in the register and never guessed.
namespace ReadingImport {

// The columns a sheet of readings is read for, by heading: 楼号, 房间号, 编号 (the owner number)
// and 读数.
QList<ColumnField> fields();

struct Columns
{
    int building = -1;
    int room = -1;
    int number = -1;
    int reading = -1;
};

// The columns found by the sheet's headings; fields two columns fit equally well go into
// *ambiguous and get none.
Columns match(const QStringList& headings, QStringList* ambiguous = nullptr);

// What the columns lack to be read, in the program's words: empty when they will do. A sheet needs
// the reading, and the building with the room or else the owner number.
QString missing(const Columns& columns);

// The lines under the headings, each with its line number as the spreadsheet shows it.
QList<ReadingRow> rows(const Sheet& sheet, const Columns& columns);

} // namespace ReadingImport
