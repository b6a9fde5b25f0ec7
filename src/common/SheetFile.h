#pragma once

#include "Sheet.h"

#include <QByteArray>
#include <QString>

// Reads a sheet that comes from outside the office: the first worksheet of an .xlsx workbook, or a
// .csv file in UTF-8 or the Chinese code page (GB18030). The file is told by its content, not by
// its name. A file that is damaged, too large or not a sheet at all gives one sentence saying so,
// never a crash. Nothing else is read or written.
namespace SheetFile {

// The largest file taken. A workbook is a compressed container: what it costs is bounded below.
constexpr qint64 kMaxFileBytes = 256 * 1024 * 1024;
// The most bytes a sheet's text may take: a .csv file, and each part of a workbook as it
// inflates (a small file on disk may hold a part of gigabytes); then all the parts of a workbook
// read together. A month's readings of a large estate are a few megabytes.
constexpr qint64 kMaxPartBytes = 32 * 1024 * 1024;
constexpr qint64 kMaxWorkbookBytes = 48 * 1024 * 1024;
// The most cells the sheet's lines span, empty ones between included: far beyond any estate's
// month, well within memory.
constexpr qint64 kMaxCells = 2'000'000;
// The characters a cell holds at most, as in a spreadsheet program.
constexpr int kMaxCellChars = 32767;
// The characters of all the cells together, a text that many cells show counted at each: what
// the steps after reading (matching columns, checking each line) go through.
constexpr qint64 kMaxSheetChars = 30'000'000;

// "表格太大(…)", `what` saying which bound the sheet is beyond.
QString tooLarge(const QString& what);
// "表格中…的内容超过 32767 个字(…)", `where` naming the cell.
QString cellTooLong(const QString& where);
// Beyond what the cells may hold together.
QString textTooLarge();
// "A", "B", … "AA": a column as spreadsheet programs name it, counting from 0.
QString columnName(int column);

// False with the reason, in the program's language, in *error.
bool read(const QString& path, Sheet* sheet, QString* error);

// The .xlsx workbook's first worksheet.
bool readXlsx(const QString& path, Sheet* sheet, QString* error);
// The lines of a .csv file's text, separated by commas (or tabs or semicolons, as its first line
// shows), fields in double quotes as spreadsheet programs write them.
bool readCsv(const QByteArray& bytes, Sheet* sheet, QString* error);
// The same, of the text already decoded.
bool readCsvText(const QString& text, Sheet* sheet, QString* error);
// False, saying so, for bytes that cannot be the text of a .csv file.
bool isText(const QByteArray& bytes, QString* error);
// The text of a .csv file: a byte-order mark says which; else UTF-8 when it is valid UTF-8, and
// otherwise the Chinese code page, as files saved by the old Windows programs are.
QString decodeText(const QByteArray& bytes);

} // namespace SheetFile
