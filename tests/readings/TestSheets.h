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

// A part that inflates far beyond its room on disk: its head, one run of bytes over and over, and
// its tail. Written a run at a time and deflated hard, a part of 100 MB takes about 100 KB.
struct LongPart
{
    QByteArray head;
    QByteArray run;
    qint64 times = 0;
    QByteArray tail;

    qint64 size() const { return head.size() + run.size() * times + tail.size(); }
};
// A zip archive of the given parts and long parts (a long part replaces a part of its name).
void writeZip(
    const QString& path, const QMap<QString, QByteArray>& parts, const QMap<QString, LongPart>& longParts);

// The archive with the inflated size recorded for the part changed to `size`, in the part's own
// header, in the archive's directory at its end, or in both, as a damaged or forged file has it.
enum class Headers { Local, Central, Both };
QByteArray withRecordedSize(QByteArray zip, const QByteArray& name, quint32 size, Headers which);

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
