#include "XlsxSheetWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <xlsxwriter.h>

namespace {

QString reasonFor(int code)
{
    switch (code) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("内存不足");
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("无法创建文件,可能是没有写入权限或文件夹不存在");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("无法使用临时文件夹,可能是磁盘空间已满");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("写入文件时出错,可能是磁盘空间已满");
    default:
        return QStringLiteral("电子表格文件写入出错");
    }
}

// Cuts a text to what a cell holds, without splitting a character made of two UTF-16 units.
QByteArray cellText(const QString& text)
{
    if (text.size() <= XlsxSheetWriter::MaxTextLength)
        return text.toUtf8();
    int length = XlsxSheetWriter::MaxTextLength;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length).toUtf8();
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

XlsxSheetWriter::XlsxSheetWriter(const QString& path)
    : m_path(path)
    , m_encodedPath(QFile::encodeName(QDir::toNativeSeparators(path)))
    , m_tempFolder(QFile::encodeName(QDir::toNativeSeparators(QDir::tempPath())))
{
}

XlsxSheetWriter::~XlsxSheetWriter()
{
    if (!m_workbook)
        return;
    // Ending a workbook without writing its file (a cancelled export): its memory and temporary
    // files go, and whatever stood at the path for it is removed.
    lxw_workbook_free(m_workbook);
    m_workbook = nullptr;
    QFile::remove(m_path);
}

bool XlsxSheetWriter::open()
{
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_tempFolder.data();
    options.use_zip64 = LXW_FALSE;
    m_workbook = workbook_new_opt(m_encodedPath.constData(), &options);
    if (!m_workbook)
        return fail(LXW_ERROR_MEMORY_MALLOC_FAILED, "workbook_new_opt");
    m_sheet = workbook_add_worksheet(m_workbook, nullptr);
    if (!m_sheet)
        return fail(LXW_ERROR_CREATING_TMPFILE, "workbook_add_worksheet");
    return true;
}

bool XlsxSheetWriter::writeText(int row, int column, const QString& text)
{
    if (text.isEmpty())
        return true; // an empty text leaves the cell empty
    const QByteArray utf8 = cellText(text);
    const lxw_error result = worksheet_write_string(
        m_sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), utf8.constData(), nullptr);
    return result == LXW_NO_ERROR || fail(result, "worksheet_write_string");
}

bool XlsxSheetWriter::writeNumber(int row, int column, double number)
{
    const lxw_error result = worksheet_write_number(
        m_sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), number, nullptr);
    return result == LXW_NO_ERROR || fail(result, "worksheet_write_number");
}

bool XlsxSheetWriter::writeValue(int row, int column, const QVariant& value)
{
    if (value.isNull())
        return true;
    if (isNumber(value))
        return writeNumber(row, column, value.toDouble());
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return writeText(row, column, dateText(value.toDateTime()));
    case QMetaType::QDate:
        return writeText(row, column, dateText(value.toDate().startOfDay()));
    case QMetaType::Bool:
        return writeNumber(row, column, value.toBool() ? 1 : 0);
    default:
        return writeText(row, column, value.toString());
    }
}

bool XlsxSheetWriter::close()
{
    if (!m_workbook)
        return false;
    const lxw_error result = workbook_close(m_workbook);
    m_workbook = nullptr;
    m_sheet = nullptr;
    if (result != LXW_NO_ERROR) {
        QFile::remove(m_path);
        return fail(result, "workbook_close");
    }
    return true;
}

QString XlsxSheetWriter::dateText(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

bool XlsxSheetWriter::fail(int code, const char* step)
{
    qWarning(
        "spreadsheet %s: %s: %s", qUtf8Printable(m_path), step, lxw_strerror(static_cast<lxw_error>(code)));
    m_error = reasonFor(code);
    return false;
}
