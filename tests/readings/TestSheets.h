#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// Sheets as a meter reader or an office brings them, written for a test: a workbook written with
// libxlsxwriter as a spreadsheet program writes one, an archive of hand-made parts for what no
// such program writes (another date system, damage), and text files in a given encoding.
namespace TestSheets {

// One workbook, one sheet, a row per list: a QString is a text, a number a number, a QDate or
// QDateTime a date (in a date format), a bool a truth value, a null QVariant an empty cell.
void writeXlsx(const QString& path, const QList<QVariantList>& rows);

// A zip archive of the given parts, by name.
void writeZip(const QString& path, const QMap<QString, QByteArray>& parts);

// The parts of a minimal workbook whose one sheet holds the given <sheetData> content; the
// workbook's properties element (e.g. <workbookPr date1904="1"/>), shared strings and styles as
// given.
QMap<QString, QByteArray> workbookParts(const QByteArray& sheetData,
    const QByteArray& workbookProperties = {}, const QByteArray& sharedStrings = {},
    const QByteArray& styles = {});

// Lines joined with CR LF, in UTF-8 (with a byte-order mark if asked) or GB18030.
QByteArray utf8Lines(const QStringList& lines, bool byteOrderMark = false);
QByteArray gb18030Lines(const QStringList& lines);

void writeFile(const QString& path, const QByteArray& bytes);

} // namespace TestSheets
