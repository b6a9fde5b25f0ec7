/*
 * Writes the input files the reading tests feed the import. writeXlsx lays out cells with
 * libxlsxwriter; writeZip builds an archive part by part with minizip and streams each long part
 * as repeated blocks; withRecordedSize edits the size fields of an archive already in memory;
 * workbookParts gives a part map ready for writeZip. utf8Lines and gb18030Lines encode text lines,
 * and writeFile stores any bytes. Failures go through the QtTest macros, which return from the
 * helper and mark the running test failed.
 */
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
    // The path goes through QFile::encodeName, so a name with Chinese characters reaches the
    // library in the file system's encoding.
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    QVERIFY(book);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* dateFormat = workbook_add_format(book);
    // The characters in double quotes are literal text in the number format, so a date cell shows
    // year, month and day with those characters between them.
    format_set_num_format(dateFormat, "yyyy\"年\"m\"月\"d\"日\"");
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            // Types not listed here, a null QVariant among them, write nothing, which leaves the
            // cell empty.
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
                // A QDate becomes midnight of that day, so both date types go through one path.
                const QDateTime t
                    = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
                lxw_datetime when {t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                    t.time().minute(), double(t.time().second())};
                // The date cell is written with the date format made above, which is what makes it
                // read as a date rather than a plain number.
                worksheet_write_datetime(sheet, r, c, &when, dateFormat);
                break;
            }
            default:
                break;
            }
        }
    }
    // The workbook is written out only on close, so a write error first shows up here.
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}

void writeZip(const QString& path, const QMap<QString, QByteArray>& parts)
{
    // Same as the three-argument form with no long parts.
    writeZip(path, parts, {});
}

void writeZip(
    const QString& path, const QMap<QString, QByteArray>& parts, const QMap<QString, LongPart>& longParts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    QVERIFY(zip);
    // Each part's entry is deflated at the level the caller gives: the default level for plain
    // parts, the best level for long ones.
    const auto open = [&](const QString& name, int level) {
        zip_fileinfo info {};
        QCOMPARE(zipOpenNewFileInZip64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                     Z_DEFLATED, level, 0),
            ZIP_OK);
    };
    const auto write = [&](const QByteArray& bytes) {
        QCOMPARE(zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())), ZIP_OK);
    };
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        // A long part of the same name wins, so the plain part is never written and the archive
        // holds one entry per name.
        if (longParts.contains(it.key()))
            continue;
        open(it.key(), Z_DEFAULT_COMPRESSION);
        write(it.value());
        QCOMPARE(zipCloseFileInZip(zip), ZIP_OK);
    }
    for (auto it = longParts.cbegin(); it != longParts.cend(); ++it) {
        // The best compression level is what turns the repeated run into a small part on disk.
        open(it.key(), Z_BEST_COMPRESSION);
        write(it->head);
        // The run a megabyte at a time: fewer calls, and the test never holds the part whole.
        const qint64 perBlock = qMax<qint64>(1, (1 << 20) / qMax<qsizetype>(1, it->run.size()));
        // qMin keeps the block no larger than the whole run when times is below one block.
        const QByteArray block = it->run.repeated(qsizetype(qMin(perBlock, it->times)));
        qint64 left = it->times;
        for (; left >= perBlock; left -= perBlock)
            write(block);
        // The remainder is under one block; it is empty when times is an exact multiple of
        // perBlock.
        write(it->run.repeated(qsizetype(left)));
        write(it->tail);
        QCOMPARE(zipCloseFileInZip(zip), ZIP_OK);
    }
    QCOMPARE(zipClose(zip, nullptr), ZIP_OK);
}

// The new size is set out as four little-endian bytes, the order the archive's headers store
// numbers in.
QByteArray withRecordedSize(QByteArray zip, const QByteArray& name, quint32 size, Headers which)
{
    QByteArray le;
    for (int shift = 0; shift < 32; shift += 8)
        le += char((size >> shift) & 0xFF);
    // A local header: signature, then the name's length at 26 and the name at 30; the inflated
    // size at 22. A directory entry: the name's length at 28, the name at 46, the size at 24.
    const auto patch = [&](const QByteArray& signature, int nameLength, int nameAt, int sizeAt) {
        int found = 0;
        // Each place the signature occurs is tried, and the search goes on four bytes past it;
        // only a header whose name length and name match exactly is patched.
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
            const quint16 length
                = quint16(uchar(zip[at + nameLength]) | uchar(zip[at + nameLength + 1]) << 8);
            if (length == name.size() && zip.mid(at + nameAt, length) == name) {
                zip.replace(at + sizeAt, 4, le);
                ++found;
            }
        }
        return found;
    };
    // Central skips the local header and Local skips the directory; each kind that is patched must
    // match exactly once, or qFatal stops the run.
    if (which != Headers::Central && patch(QByteArrayLiteral("PK\x03\x04"), 26, 30, 22) != 1)
        qFatal("no local header for %s", name.constData());
    if (which != Headers::Local && patch(QByteArrayLiteral("PK\x01\x02"), 28, 46, 24) != 1)
        qFatal("no directory entry for %s", name.constData());
    return zip;
}

QMap<QString, QByteArray> workbookParts(const QByteArray& sheetData, const QByteArray& workbookProperties,
    const QByteArray& sharedStrings, const QByteArray& styles)
{
    // Both namespace declarations are shared by the workbook and sheet parts built below.
    const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rel = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    QMap<QString, QByteArray> parts;
    // The single sheet is tied to the relationship rId1, which the rels part below points at
    // worksheets/sheet1.xml.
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
    // The shared strings and styles parts exist only when their content is given, so a test can
    // leave either out.
    if (!sharedStrings.isEmpty())
        parts.insert(QStringLiteral("xl/sharedStrings.xml"), "<sst " + main + ">" + sharedStrings + "</sst>");
    if (!styles.isEmpty())
        parts.insert(QStringLiteral("xl/styles.xml"), "<styleSheet " + main + ">" + styles + "</styleSheet>");
    return parts;
}

QByteArray utf8Lines(const QStringList& lines, bool byteOrderMark)
{
    // Lines end in CR LF, the last line too; e.g. {"a", "b"} gives "a\r\nb\r\n", with EF BB BF in
    // front when byteOrderMark is set.
    return (byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray())
        + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

QByteArray gb18030Lines(const QStringList& lines)
{
    // The codec is looked up by its name, and the encoder is called on the whole joined text at
    // once.
    QStringEncoder gb18030("GB18030");
    return gb18030(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A short write fails the comparison, not just a failed open.
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace TestSheets
