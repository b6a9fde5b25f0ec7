/*
 * Turns a sheet of readings into reading rows. fields() names the four columns and the headings
 * that stand for each one. match() finds their positions among the sheet's headings, and missing()
 * gives the message for needed columns that were not found. rows() reads each line under the
 * headings into a ReadingRow.
 */
#include "ReadingImport.h"

namespace ReadingImport {

QList<ColumnField> fields()
{
    // The order of these entries matters. match() takes the result by position as building, room,
    // number and reading, so a change in order here must be made there too.
    return {
        {QStringLiteral("楼号"),
            {QStringLiteral("楼号"), QStringLiteral("楼房编号"), QStringLiteral("所在楼号"),
                QStringLiteral("楼栋"), QStringLiteral("楼栋号")},
            QStringLiteral("楼号")},
        {QStringLiteral("房间号"),
            {QStringLiteral("房间号"), QStringLiteral("房号"), QStringLiteral("房间编号"),
                QStringLiteral("房屋编号")},
            QStringLiteral("房间号")},
        {QStringLiteral("编号"), {QStringLiteral("编号"), QStringLiteral("业主编号")},
            QStringLiteral("编号")},
        {QStringLiteral("读数"),
            {QStringLiteral("读数"), QStringLiteral("本月读数"), QStringLiteral("本次读数"),
                QStringLiteral("数量/读数"), QStringLiteral("数量或面积"), QStringLiteral("面积"),
                QStringLiteral("使用面积")},
            QStringLiteral("读数")},
    };
}

Columns match(const QStringList& headings, QStringList* ambiguous)
{
    const QVector<int> found = ColumnMatch::match(headings, fields(), ambiguous);
    Columns columns;
    columns.building = found[0];
    columns.room = found[1];
    columns.number = found[2];
    columns.reading = found[3];
    return columns;
}

QString missing(const Columns& columns)
{
    QStringList lacking;
    // Building and room count only as a pair, and the owner number can stand in for both. With a
    // building column but neither a room nor a number column, only the room column is named.
    const bool place = columns.building >= 0 && columns.room >= 0;
    if (!place && columns.number < 0) {
        if (columns.building < 0 && columns.room < 0)
            lacking << QStringLiteral("“楼号”和“房间号”(或“编号”)");
        else
            lacking << (columns.building < 0 ? QStringLiteral("“楼号”") : QStringLiteral("“房间号”"));
    }
    if (columns.reading < 0)
        lacking << QStringLiteral("“读数”");
    if (lacking.isEmpty())
        return {};
    // For example, a sheet with nothing but a building column gets the room phrase and the reading
    // phrase, joined by 和.
    return QStringLiteral("表中找不到%1列").arg(lacking.join(QStringLiteral("和")));
}

QList<ReadingRow> rows(const Sheet& sheet, const Columns& columns)
{
    QList<ReadingRow> rows;
    // Index 0 is the heading line, so reading starts at 1. Each row keeps line.line, the number
    // the spreadsheet shows.
    for (qsizetype i = 1; i < sheet.rows.size(); ++i) {
        const SheetRow& line = sheet.rows[i];
        ReadingRow row;
        row.line = line.line;
        row.building = ColumnMatch::cellText(line.cell(columns.building));
        row.room = ColumnMatch::cellText(line.cell(columns.room));
        row.ownerNumber = ColumnMatch::cellText(line.cell(columns.number));
        row.entry = ColumnMatch::cellText(line.cell(columns.reading));
        // A line that names nothing and reads nothing (a total or a note under the table, in
        // another column) is no room's line.
        if (row.building.isEmpty() && row.room.isEmpty() && row.ownerNumber.isEmpty() && row.entry.isEmpty())
            continue;
        rows << row;
    }
    return rows;
}

} // namespace ReadingImport
