#include "XlsxSheetWriter.h"

#include <Numbers.h>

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

// An underscore that begins a run such as _x003D_, which a spreadsheet reads as the character it
// names (letter case aside, as it reads them).
bool beginsRun(const QString& text, qsizetype i)
{
    if (i + 6 >= text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return false;
    for (qsizetype h = i + 2; h < i + 6; ++h) {
        const char16_t c = text[h].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

const QString kEscapedUnderscore = QStringLiteral("_x005F_");

// The text as the sheet's XML holds it, and how much of the text a cell shows: an underscore that
// begins a run is written _x005F_, so that a spreadsheet shows the text as it stands. A cell
// shows MaxTextLength characters at most, and the library takes a text of at most as many
// characters as written, escapes included; a text is cut to both, never within a character made
// of two UTF-16 units. (The library escapes control characters itself, after its count.)
qsizetype written(const QString& text, QString* out)
{
    const qsizetype limit = XlsxSheetWriter::MaxTextLength;
    if (text.size() <= limit && !text.contains(QLatin1String("_x"))) {
        if (out)
            *out = text;
        return text.size();
    }
    if (out)
        out->reserve(qMin(text.size(), limit));
    qsizetype shown = 0;
    qsizetype length = 0; // characters written, a pair of UTF-16 units counting one
    while (shown < text.size()) {
        const bool run = beginsRun(text, shown);
        const bool pair
            = text[shown].isHighSurrogate() && shown + 1 < text.size() && text[shown + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype adds = run ? kEscapedUnderscore.size() : 1;
        if (shown + units > limit || length + adds > limit)
            break;
        if (out && run)
            *out += kEscapedUnderscore;
        else if (out)
            *out += QStringView(text).mid(shown, units);
        shown += units;
        length += adds;
    }
    return shown;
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
    QString held;
    written(text, &held);
    const QByteArray utf8 = held.toUtf8();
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
    if (value.typeId() == qMetaTypeId<Numbers::Money>()) {
        // A sum of money is a number of yuan in the sheet, shown with its two decimals.
        if (!m_moneyFormat) {
            m_moneyFormat = workbook_add_format(m_workbook);
            format_set_num_format(m_moneyFormat, "0.00");
        }
        const lxw_error result = worksheet_write_number(m_sheet, static_cast<lxw_row_t>(row),
            static_cast<lxw_col_t>(column), double(value.value<Numbers::Money>().cents) / 100.0, m_moneyFormat);
        return result == LXW_NO_ERROR || fail(result, "worksheet_write_number");
    }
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

qsizetype XlsxSheetWriter::shownLength(const QString& text)
{
    return written(text, nullptr);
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
