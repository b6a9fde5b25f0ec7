#pragma once

#include "Sheet.h"

#include <QByteArray>
#include <QString>

// Reads a sheet that comes from outside the office: the first worksheet of an .xlsx workbook, or a
// .csv file in UTF-8 or the Chinese code page (GB18030). The file is told by its content, not by
// its name. A file that is damaged, too large or not a sheet at all gives one sentence saying so,
// never a crash. Nothing else is read or written.
namespace SheetFile {

// The largest file taken: a month's readings of a large estate are a few megabytes.
constexpr qint64 kMaxFileBytes = 256 * 1024 * 1024;
// The most cells the sheet's lines span, empty ones between included: far beyond any estate's
// month, well within memory.
constexpr qint64 kMaxCells = 2'000'000;

// False with the reason, in the program's language, in *error.
bool read(const QString& path, Sheet* sheet, QString* error);

// The .xlsx workbook's first worksheet.
bool readXlsx(const QString& path, Sheet* sheet, QString* error);
// The lines of a .csv file's text, separated by commas (or tabs or semicolons, as its first line
// shows), fields in double quotes as spreadsheet programs write them.
bool readCsv(const QByteArray& bytes, Sheet* sheet, QString* error);
// The text of a .csv file: a byte-order mark says which; else UTF-8 when it is valid UTF-8, and
// otherwise the Chinese code page, as files saved by the old Windows programs are.
QString decodeText(const QByteArray& bytes);

} // namespace SheetFile
