#include "TestSheets.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QStringEncoder>
#include <QtTest>
#include <xlsxwriter.h>
#include <zip.h>

namespace TestSheets {

void writeXlsx(const QString& path, const QList<QVariantList>& rows)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    QVERIFY(book);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy\"年\"m\"月\"d\"日\"");
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            switch (v.typeId()) {
            case QMetaType::QString:
                worksheet_write_string(sheet, r, c, v.toString().toUtf8().constData(), nullptr);
                break;
            case QMetaType::Int:
            case QMetaType::Double:
            case QMetaType::LongLong:
                worksheet_write_number(sheet, r, c, v.toDouble(), nullptr);
                break;
            case QMetaType::Bool:
                worksheet_write_boolean(sheet, r, c, v.toBool(), nullptr);
                break;
            case QMetaType::QDate:
            case QMetaType::QDateTime: {
                const QDateTime t
                    = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
                lxw_datetime when {t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                    t.time().minute(), double(t.time().second())};
                worksheet_write_datetime(sheet, r, c, &when, dateFormat);
                break;
            }
            default:
                break;
            }
        }
    }
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}

void writeZip(const QString& path, const QMap<QString, QByteArray>& parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    QVERIFY(zip);
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        zip_fileinfo info {};
        QCOMPARE(zipOpenNewFileInZip64(zip, it.key().toUtf8().constData(), &info, nullptr, 0, nullptr, 0,
                     nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
            ZIP_OK);
        QCOMPARE(zipWriteInFileInZip(zip, it.value().constData(), unsigned(it.value().size())), ZIP_OK);
        QCOMPARE(zipCloseFileInZip(zip), ZIP_OK);
    }
    QCOMPARE(zipClose(zip, nullptr), ZIP_OK);
}

QMap<QString, QByteArray> workbookParts(const QByteArray& sheetData, const QByteArray& workbookProperties,
    const QByteArray& sharedStrings, const QByteArray& styles)
{
    const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rel = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    QMap<QString, QByteArray> parts;
    parts.insert(QStringLiteral("xl/workbook.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + main + " " + rel + ">" + workbookProperties
            + "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    parts.insert(QStringLiteral("xl/_rels/workbook.xml.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>");
    parts.insert(QStringLiteral("xl/worksheets/sheet1.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + main + "><sheetData>" + sheetData
            + "</sheetData></worksheet>");
    if (!sharedStrings.isEmpty())
        parts.insert(QStringLiteral("xl/sharedStrings.xml"), "<sst " + main + ">" + sharedStrings + "</sst>");
    if (!styles.isEmpty())
        parts.insert(QStringLiteral("xl/styles.xml"), "<styleSheet " + main + ">" + styles + "</styleSheet>");
    return parts;
}

QByteArray utf8Lines(const QStringList& lines, bool byteOrderMark)
{
    return (byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray())
        + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

QByteArray gb18030Lines(const QStringList& lines)
{
    QStringEncoder gb18030("GB18030");
    return gb18030(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace TestSheets
