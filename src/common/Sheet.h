#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

// One cell of a spreadsheet as its type says: a text, a number, a date (a number the cell's format
// shows as a date, in the workbook's own date system), a truth value or an error such as #N/A.
struct SheetCell
{
    enum class Type { Empty, Text, Number, Date, Boolean, Error };
    Type type = Type::Empty;
    // What the cell holds as text: the text itself; a number in plain decimal ("120", "85.5"); a
    // date as "yyyy-MM-dd HH:mm:ss"; "TRUE" or "FALSE"; the error's code.
    QString text;
    QDateTime date; // a Date cell's value

    bool isEmpty() const { return type == Type::Empty || (type == Type::Text && text.trimmed().isEmpty()); }
};

// A line of the sheet that holds anything, with its number as the spreadsheet shows it.
struct SheetRow
{
    int line = 0;
    QVector<SheetCell> cells;

    const SheetCell& cell(int column) const
    {
        static const SheetCell empty;
        return column >= 0 && column < cells.size() ? cells[column] : empty;
    }
};

// The lines of a sheet that hold anything, top to bottom; the first is taken as the headings.
struct Sheet
{
    QVector<SheetRow> rows;
};
