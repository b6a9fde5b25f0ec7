#pragma once

#include <Recordset.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Copying the rows of a record set into a new spreadsheet, for printing: the three "打印明细"
// buttons. The sheet: row 1 holds the field names, record n is in row n + 1 and field m in column
// m; dates are written as "yyyy/MM/dd HH:mm:ss" text, empty values leave their cell empty,
// numbers are numbers and texts are texts. The workbook is a new .xlsx file in the temporary
// folder, named after what was exported and when, which the desktop's spreadsheet program then
// opens so that the user can print or save it.
namespace modFunction {

// Exports every record of the set and opens the file; `what` names the rows in the file name
// ("住户信息" gives 住户信息_20261217-153012.xlsx). Returns true when the file was written and handed
// to the spreadsheet program.
//
// - A null, closed or empty set: nothing happens, nothing is shown (false).
// - A long export shows a progress box with a cancel button (window-modal over `parent`); a
//   cancelled export removes its file and opens nothing, without a further message (false).
// - A file that cannot be written, or written but not opened, is one message that names the
//   file (false); the record set and the window stay as they were otherwise.
// - More rows than one sheet holds (1,048,575 records) is one message; nothing is written.
// - A text longer than a sheet cell holds (32,767 characters) is written as far as it holds, and
//   one message at the end names every cell so shortened.
//
// The set is left after its last record, as after walking it to the end: a grid bound to it has
// no current row afterwards.
bool ExportRecordsetToExcel(
    const RecordsetPtr& recordset, QWidget* parent = nullptr, const QString& what = QStringLiteral("明细"));

} // namespace modFunction

// The pieces of the export, without widgets: what the benchmark and the tests drive directly.
namespace SpreadsheetExport {

enum class Outcome { Written, Cancelled, Failed };

struct Result
{
    Outcome outcome = Outcome::Failed;
    QString errorText; // for Failed, in the program's language
    // The cells whose text was longer than a sheet cell holds and was written only as far as it
    // holds, as "第 3 行“备注”" (the sheet's row numbers).
    QStringList shortened;
};

// Told now and then how many records are written; returning false stops the export.
using Progress = std::function<bool(int written)>;

// Writes the header row and every record of the set, from the first to the last, to a new
// workbook at `path`, replacing what stands there. Leaves the set after its last record. A
// cancelled or failed export leaves no file at the path. Database errors (a closed set) are
// thrown as DbError, after the file is removed.
Result writeRecordset(Recordset& recordset, const QString& path, const Progress& progress = {});

// Where an export of `what` made at `when` goes: the temporary folder, `what`, "_", the date and
// time as yyyyMMdd-HHmmss and ".xlsx"; characters a file name cannot hold become "_".
QString fileNameFor(const QString& what, const QDateTime& when);

// How long an export runs before its progress box shows (milliseconds); tests make it 0.
void setProgressDelay(int milliseconds);
int progressDelay();

} // namespace SpreadsheetExport
