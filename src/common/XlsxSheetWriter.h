#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// Writes one new workbook with one sheet, cell by cell and row after row, without keeping the
// sheet in memory: each row goes to a temporary file as soon as the next one begins, so a sheet
// of a million rows costs no more memory than one of ten. The file itself is written by close().
// No widgets: the export and the benchmark use it alike.
//
// Rows and columns count from 0 and must be written in order: a row once left is not written
// again. A text is shown in the sheet as it stands, even one that reads like the sheet's own
// escapes (_x003D_); texts longer than a sheet cell holds are cut to what it holds.
class XlsxSheetWriter
{
public:
    // What a sheet holds at most: rows (the first is the header) and columns.
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    // Characters a cell holds at most.
    static constexpr int MaxTextLength = 32767;

    explicit XlsxSheetWriter(const QString& path);
    // Ends the workbook without writing the file when close() was not called.
    ~XlsxSheetWriter();
    XlsxSheetWriter(const XlsxSheetWriter&) = delete;
    XlsxSheetWriter& operator=(const XlsxSheetWriter&) = delete;

    QString path() const { return m_path; }

    // Starts the workbook; false (with errorText) when it cannot be started.
    bool open();

    // false (with errorText) when the cell cannot be written; the workbook is then of no use.
    bool writeText(int row, int column, const QString& text);
    bool writeNumber(int row, int column, double number);
    // Dispatches by the value: nothing for a null, a number for a number, the date and time as
    // "yyyy/MM/dd HH:mm:ss" text for a date, the text for anything else.
    bool writeValue(int row, int column, const QVariant& value);

    // Writes the file and ends the workbook; false (with errorText) when the file could not be
    // written, in which case nothing usable is left at the path.
    bool close();

    // Why the last step failed, in the program's language; the library's own words go to the log.
    QString errorText() const { return m_error; }

    static QString dateText(const QDateTime& value);
    // How many characters (UTF-16 units) of the text a cell shows: all of them, or fewer when the
    // text is longer than a cell holds, or its escapes make it so.
    static qsizetype shownLength(const QString& text);

private:
    bool fail(int code, const char* step);

    QString m_path;
    QByteArray m_encodedPath;
    QByteArray m_tempFolder;
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_moneyFormat = nullptr;
    QString m_error;
};
