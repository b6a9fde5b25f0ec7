/*
 * Checks how SheetFile turns .xlsx workbooks and .csv text into a Sheet of typed cells, each row
 * keeping the line or row number it came from. The xlsx cases build workbooks part by part through
 * TestSheets, so styles, date systems, string tables and zip headers can be set one at a time. The
 * csv cases feed bytes directly to readCsv, covering encodings, separators and quoting. Failure
 * cases check both the sentence put into error and that the sheet comes back with no rows. The
 * size limits named in SheetFile are used to build inputs just past each bound, and just at it for
 * the cases that must still read.
 */
#include "TestSheets.h"

#include <FileBytes.h>
#include <SheetFile.h>
#include <TestPrograms.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A sheet's cells as "type:text" per line, lines as "line|cell|cell".
QStringList described(const Sheet& sheet)
{
    // Each cell is written as a type prefix and its text, with no prefix for an empty cell, and
    // each row starts with its line number; for example "2|t:1号楼|n:101" is row 2 with a text and a
    // number.
    QStringList out;
    for (const SheetRow& row : sheet.rows) {
        QStringList cells;
        for (const SheetCell& c : row.cells) {
            const char* type = "";
            switch (c.type) {
            case SheetCell::Type::Empty:
                type = "";
                break;
            case SheetCell::Type::Text:
                type = "t:";
                break;
            case SheetCell::Type::Number:
                type = "n:";
                break;
            case SheetCell::Type::Date:
                type = "d:";
                break;
            case SheetCell::Type::Boolean:
                type = "b:";
                break;
            case SheetCell::Type::Error:
                type = "e:";
                break;
            }
            cells << QLatin1String(type) + c.text;
        }
        out << QString::number(row.line) + u'|' + cells.join(u'|');
    }
    return out;
}

// Builds one xlsx cell element with reference ref, value inside <v>, and attributes placed after
// the reference, such as a style.
QByteArray cellXml(const char* ref, const QByteArray& value, const QByteArray& attributes = {})
{
    return "<c r=\"" + QByteArray(ref) + "\"" + attributes + "><v>" + value + "</v></c>";
}

} // namespace

// Sheets brought in from outside: cells read as their types say, in the workbook's date system,
// texts in any of the encodings offices use; a damaged or foreign file is told in one sentence.
class tst_SheetFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Every file lives in the test's temporary folder, which is removed with the test object.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void xlsxCellsAsTheirTypesSay()
    {
        const QString file = path(QStringLiteral("读数.xlsx"));
        TestSheets::writeXlsx(file,
            {{QStringLiteral("楼号"), QStringLiteral("房间号"), QStringLiteral("读数"),
                 QStringLiteral("抄表日期"), QStringLiteral("已核")},
                {QStringLiteral("1号楼"), 101, 85.5, QDate(2026, 12, 15), true}, {},
                {QStringLiteral(" 2号楼 "), QStringLiteral("201"), 0.001, QVariant(), false},
                {QVariant(), QVariant(), 1234567890123.0}});
        Sheet sheet;
        QString error;
        QVERIFY2(SheetFile::read(file, &sheet, &error), qPrintable(error));
        // A text " 2号楼 " keeps its spaces, a number written as text stays text ("t:201"), and a
        // missing value is an empty cell.
        QCOMPARE(described(sheet),
            (QStringList {"1|t:楼号|t:房间号|t:读数|t:抄表日期|t:已核",
                "2|t:1号楼|n:101|n:85.5|d:2026-12-15 00:00:00|b:TRUE", "4|t: 2号楼 |t:201|n:0.001||b:FALSE",
                "5|||n:1234567890123"}));
        QCOMPARE(sheet.rows[1].cells[3].date, QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    }

    void dateSystems_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QByteArray>("styles");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");

        // Style index 1 points to number format 14, a built-in date format in the spreadsheet
        // standard, so a cell styled with s="1" reads as a date.
        const QByteArray builtIn = "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
        // Builds a style table whose second cell format uses custom format 176 with the given
        // code, so each row tests whether that code is taken as a date.
        const auto custom = [](const char* code) {
            return "<numFmts count=\"1\"><numFmt numFmtId=\"176\" formatCode=\"" + QByteArray(code)
                + "\"/></numFmts><cellStyleXfs count=\"1\"><xf numFmtId=\"0\"/></cellStyleXfs><cellXfs "
                  "count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"176\"/></cellXfs>";
        };
        // Serial days from the base of each system: in the 1900 system a day counts from 30
        // December 1899, in the 1904 system from 1 January 1904, so the same date needs two
        // different numbers.
        const qint64 in1900 = QDate(1899, 12, 30).daysTo(QDate(2026, 12, 15));
        const qint64 in1904 = QDate(1904, 1, 1).daysTo(QDate(2026, 12, 15));
        QTest::newRow("1900 system") << QByteArray() << builtIn << QByteArray::number(in1900)
                                     << "d:2026-12-15 00:00:00";
        QTest::newRow("1904 system") << QByteArray("<workbookPr date1904=\"1\"/>") << builtIn
                                     << QByteArray::number(in1904) << "d:2026-12-15 00:00:00";
        QTest::newRow("1904 system, the other form")
            << QByteArray("<workbookPr date1904=\"true\"/>") << builtIn << QByteArray::number(in1904)
            << "d:2026-12-15 00:00:00";
        // The fraction is the time of day: .5 reads as noon.
        QTest::newRow("time of day") << QByteArray() << builtIn << QByteArray::number(in1900) + ".5"
                                     << "d:2026-12-15 12:00:00";
        // The 1900 system counts a 29 February 1900 that never was as serial 60, so serials 59 and
        // 61 are the days on either side of it.
        QTest::newRow("before the day that never was")
            << QByteArray() << builtIn << QByteArray("59") << "d:1900-02-28 00:00:00";
        QTest::newRow("after it") << QByteArray() << builtIn << QByteArray("61") << "d:1900-03-01 00:00:00";
        QTest::newRow("a Chinese date format") << QByteArray() << custom("yyyy&quot;年&quot;m&quot;月&quot;")
                                               << QByteArray::number(in1900) << "d:2026-12-15 00:00:00";
        QTest::newRow("a locale in brackets") << QByteArray() << custom("[$-804]yyyy/m/d")
                                              << QByteArray::number(in1900) << "d:2026-12-15 00:00:00";
        // Format codes are read for their date letters: digits, a colour in brackets, or letters
        // inside quotes leave the cell a number, while a locale in brackets or quoted Chinese
        // units around y/m still mark a date.
        QTest::newRow("a number format stays a number")
            << QByteArray() << custom("0.00") << QByteArray("120.5") << "n:120.5";
        QTest::newRow("a colour is no date")
            << QByteArray() << custom("[Red]0.0") << QByteArray("7") << "n:7";
        QTest::newRow("quoted letters are no date")
            << QByteArray() << custom("0&quot; m3 day&quot;") << QByteArray("7") << "n:7";
        // A number written with an exponent is given as plain decimal text, 1.25E-3 as 0.00125.
        QTest::newRow("exponent written out")
            << QByteArray() << custom("General") << QByteArray("1.25E-3") << "n:0.00125";
    }

    void dateSystems()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QByteArray, styles);
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const QString file = path(QStringLiteral("dates.xlsx"));
        // The same file name is reused across rows, so the previous row's file is removed first.
        QFile::remove(file);
        TestSheets::writeZip(file,
            TestSheets::workbookParts(
                "<row r=\"1\">" + cellXml("A1", value, " s=\"1\"") + "</row>", properties, {}, styles));
        Sheet sheet;
        QString error;
        QVERIFY2(SheetFile::read(file, &sheet, &error), qPrintable(error));
        QCOMPARE(described(sheet), QStringList {"1|" + expected});
    }

    // Shared and inline strings, rich text without its phonetic guide, cells without references,
    // escaped characters; a hidden first sheet gives way to the first shown one.
    void xlsxStrings()
    {
        const QString file = path(QStringLiteral("strings.xlsx"));
        QMap<QString, QByteArray> parts = TestSheets::workbookParts(
            "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"inlineStr\"><is><t>房间号</t></is></c>"
            "<c t=\"str\"><v>=公式</v></c><c t=\"e\"><v>#N/A</v></c></row>",
            {}, "<si><t>楼 号</t></si><si><r><t>读</t></r><r><t>数</t></r><rPh><t>du</t></rPh></si>");
        // A hidden sheet listed before the real one must be skipped; the expected row comes from
        // the shown sheet.
        parts[QStringLiteral("xl/workbook.xml")].replace(
            "<sheets>", "<sheets><sheet name=\"hidden\" sheetId=\"2\" state=\"hidden\" r:id=\"rId2\"/>");
        TestSheets::writeZip(file, parts);
        Sheet sheet;
        QString error;
        QVERIFY2(SheetFile::read(file, &sheet, &error), qPrintable(error));
        // Shared indexes 0 and 1 give "楼 号" and "读数"; the second is its two runs joined without
        // the <rPh> guide text. Cells without r attributes fill columns in order, a formula's
        // string stays text, and "#N/A" becomes an error cell.
        QCOMPARE(described(sheet), QStringList {"1|t:楼 号|t:读数|t:房间号|t:=公式|e:#N/A"});
    }

    // Escaped characters as spreadsheet programs read them, in shared and inline texts alike: each
    // _xHHHH_ is one character, _x005F_ the underscore that keeps a text such as _x003D_ as it is.
    void xlsxEscapes_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("expected");
        QTest::newRow("an escaped equals sign") << QByteArray("<t>_x003D_1+1</t>") << "=1+1";
        QTest::newRow("an underscore kept before an escape-like text")
            << QByteArray("<t>_x005F_x003D_</t>") << "_x003D_";
        // Escapes are read left to right without overlap, and a decoded underscore is not read
        // again: "_x005F_" gives "_", "x005F" stays, the next "_x005F_" gives "_", and "x003D_"
        // stays, giving "_x005F_x003D_".
        QTest::newRow("one escaped underscore after another")
            << QByteArray("<t>_x005F_x005F_x005F_x003D_</t>") << "_x005F_x003D_";
        QTest::newRow("lower-case digits") << QByteArray("<t>_x003d_</t>") << "=";
        QTest::newRow("no escape without its closing underscore") << QByteArray("<t>_x003D</t>") << "_x003D";
        QTest::newRow("a line break") << QByteArray("<t>a_x000D_b</t>") << "a\rb";
        // An escape split over two runs is not joined, so the text keeps both halves as written.
        QTest::newRow("each run of rich text on its own")
            << QByteArray("<r><t>_x00</t></r><r><t>3D_</t></r>") << "_x003D_";
    }

    void xlsxEscapes()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, expected);
        const QString file = path(QStringLiteral("escapes.xlsx"));
        QFile::remove(file);
        // The same item goes into a shared string at A1 and an inline string at B1, and both must
        // decode alike.
        TestSheets::writeZip(file,
            TestSheets::workbookParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
                                      "t=\"inlineStr\"><is>"
                    + item + "</is></c></row>",
                {}, "<si>" + item + "</si>"));
        Sheet sheet;
        QString error;
        QVERIFY2(SheetFile::read(file, &sheet, &error), qPrintable(error));
        QCOMPARE(described(sheet), QStringList {"1|t:" + expected + "|t:" + expected});
    }

    void csvEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QStringList lines {QStringLiteral("楼号,房间号,读数"), QStringLiteral("1号楼,101,135"),
            QStringLiteral("2号楼,201,八十")};
        QTest::newRow("UTF-8") << TestSheets::utf8Lines(lines);
        QTest::newRow("UTF-8 with a byte-order mark") << TestSheets::utf8Lines(lines, true);
        QTest::newRow("GB18030, as the old Windows programs save") << TestSheets::gb18030Lines(lines);
        // UTF-16 little-endian text with its byte-order mark, lines separated by CRLF, must be
        // recognised from its bytes alone.
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        QTest::newRow("UTF-16 with a byte-order mark")
            << QByteArray("\xFF\xFE") + QByteArray(utf16(lines.join(QStringLiteral("\r\n"))));
    }

    void csvEncodings()
    {
        QFETCH(QByteArray, bytes);
        Sheet sheet;
        QString error;
        QVERIFY2(SheetFile::readCsv(bytes, &sheet, &error), qPrintable(error));
        // Every csv field reads as text, digits included.
        QCOMPARE(described(sheet),
            (QStringList {"1|t:楼号|t:房间号|t:读数", "2|t:1号楼|t:101|t:135", "3|t:2号楼|t:201|t:八十"}));
    }

    void csvFields_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("quotes around separators and quotes") << QByteArray(
            "a,b\n\"1,5\",\"say \"\"hi\"\"\"\n") << QStringList {"1|t:a|t:b", "2|t:1,5|t:say \"hi\""};
        QTest::newRow("a line break inside quotes keeps the line numbers")
            << QByteArray("a,b\r\n\"x\r\ny\",2\r\n\r\nlast,3")
            << QStringList {"1|t:a|t:b", "2|t:x\r\ny|t:2", "5|t:last|t:3"};
        // When tabs separate the fields, commas stay inside the text.
        QTest::newRow("tab separated, as a sheet copied out")
            << QByteArray("a\tb\tc,d\n1\t2\t2,5\n") << QStringList {"1|t:a|t:b|t:c,d", "2|t:1|t:2|t:2,5"};
        QTest::newRow("semicolons, as some locales write")
            << QByteArray("a;b\n1;2\n") << QStringList {"1|t:a|t:b", "2|t:1|t:2"};
        // Empty lines and a line of only empty fields give no row, while an empty field between
        // two filled ones is kept.
        QTest::newRow("empty lines and empty fields")
            << QByteArray("\n,,\na,,c\n\n") << QStringList {"3|t:a||t:c"};
    }

    void csvFields()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        Sheet sheet;
        QString error;
        QVERIFY2(SheetFile::readCsv(bytes, &sheet, &error), qPrintable(error));
        QCOMPARE(described(sheet), expected);
    }

    // Whatever arrives, the answer is a sentence, never a crash and never a half-read sheet.
    void damagedOrForeignFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");

        // A real workbook written in full, so half of its bytes can stand for a file cut short.
        const QString good = path(QStringLiteral("good.xlsx"));
        TestSheets::writeXlsx(
            good, {{QStringLiteral("楼号"), QStringLiteral("读数")}, {QStringLiteral("1号楼"), 5}});
        const QByteArray whole = FileBytes::read(good);
        QVERIFY(whole.size() > 1000);
        // Writes the given parts as a zip and returns its bytes, so a row's data can be written
        // later under any name.
        const auto zipped = [this](const QMap<QString, QByteArray>& parts) {
            const QString file = path(QStringLiteral("parts.zip"));
            QFile::remove(file);
            TestSheets::writeZip(file, parts);
            return FileBytes::read(file);
        };
        const auto sheetWith = [&](const QByteArray& data, const QByteArray& strings = {}) {
            return zipped(TestSheets::workbookParts(data, {}, strings));
        };

        QTest::newRow("empty .xlsx") << "a.xlsx" << QByteArray() << "不是有效的 .xlsx";
        QTest::newRow("text named .xlsx") << "a.xlsx" << QByteArray("楼号,读数\n") << "不是有效的 .xlsx";
        // Only ".xlsx" is required here, since the sentence for a cut file is not fixed by this
        // test.
        QTest::newRow("cut short") << "a.xlsx" << whole.left(whole.size() / 2) << ".xlsx";
        QTest::newRow("a zip that is no workbook")
            << "a.xlsx" << zipped({{QStringLiteral("readme.txt"), "hello"}}) << "压缩包中没有工作簿";
        QTest::newRow("a workbook without its sheet") << "a.xlsx" << [&] {
            auto parts = TestSheets::workbookParts({});
            parts.remove(QStringLiteral("xl/worksheets/sheet1.xml"));
            return zipped(parts);
        }() << "找不到工作表";
        QTest::newRow("broken XML") << "a.xlsx" << sheetWith("<row r=\"1\"><c r=\"A1\"><v>1</v></row>")
                                    << "已经损坏";
        QTest::newRow("a shared string that is not there")
            << "a.xlsx"
            << sheetWith("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>", "<si><t>x</t></si>")
            << "已经损坏";
        QTest::newRow("a number that is none")
            << "a.xlsx" << sheetWith("<row r=\"1\"><c r=\"A1\"><v>1,5</v></c></row>") << "已经损坏";
        // XFD is the last column a spreadsheet has and 1048576 the last row, so XFE and row
        // 1048577 are each one beyond.
        QTest::newRow("a cell beyond the last column")
            << "a.xlsx" << sheetWith("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>") << "已经损坏";
        QTest::newRow("a row beyond the last")
            << "a.xlsx" << sheetWith("<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>") << "已经损坏";
        QTest::newRow("an old .xls") << "a.xls"
                                     << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, '\0')
                                     << "另存为 .xlsx 或 .csv";
        QTest::newRow("a quote never closed")
            << "a.csv" << QByteArray("楼号,读数\n\"1号楼,5\n") << "引号没有配对";
        // The length 10 is given because the bytes contain zeros, which would otherwise end the
        // string early.
        QTest::newRow("binary bytes named .csv") << "a.csv"
                                                 << QByteArray("\x7F"
                                                               "ELF\x02\x01\x01\0\0\0",
                                                        10)
                                                 << "不是 .xlsx 表格,也不是 .csv";
    }

    void damagedOrForeignFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        const QString file = path(name);
        TestSheets::writeFile(file, bytes);
        Sheet sheet;
        // A row put in before reading shows that a failed read leaves the sheet empty, not holding
        // old or partial rows.
        sheet.rows << SheetRow();
        QString error;
        QVERIFY(!SheetFile::read(file, &sheet, &error));
        QVERIFY2(error.contains(says), qPrintable(error));
        QVERIFY(sheet.rows.isEmpty());
        QFile::remove(file);
    }

    void missingFileOrFolder()
    {
        Sheet sheet;
        QString error;
        QVERIFY(!SheetFile::read(path(QStringLiteral("没有.xlsx")), &sheet, &error));
        QVERIFY2(error.contains(QStringLiteral("找不到文件")), qPrintable(error));
        // The folder exists but is not a file, which gets its own sentence.
        QVERIFY(!SheetFile::read(m_dir.path(), &sheet, &error));
        QVERIFY2(error.contains(QStringLiteral("不是一个文件")), qPrintable(error));
    }

    // A sheet that spans more cells than any month could: refused before memory runs out.
    void tooManyCells()
    {
        // "a" followed by kMaxCells commas is one line of kMaxCells + 1 fields.
        QByteArray line = "a" + QByteArray(int(SheetFile::kMaxCells), ',') + "\n";
        Sheet sheet;
        QString error;
        QVERIFY(!SheetFile::readCsv(line, &sheet, &error));
        QVERIFY2(error.contains(QStringLiteral("表格太大")), qPrintable(error));
        const QString file = path(QStringLiteral("wide.xlsx"));
        QByteArray rows;
        // Each row has one cell in column XFD, so it spans 16384 columns; 130 such rows span
        // 2,129,920 cells, which the test expects to be refused as too large.
        for (int r = 1; r <= 130; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r)
                + "\"><v>1</v></c></row>";
        TestSheets::writeZip(file, TestSheets::workbookParts(rows));
        QVERIFY(!SheetFile::read(file, &sheet, &error));
        QVERIFY2(error.contains(QStringLiteral("表格太大")), qPrintable(error));
    }

    // What a sheet may cost is bounded before it is read: a cell holding more than a spreadsheet
    // cell can, a part or a workbook inflating beyond its bound however small the file, a header
    // that lies about its part, and texts that many cells show beyond what the sheet may hold in
    // all are refused with the limit named, never read for minutes into gigabytes.
    void costlySheetsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("says");

        // One character more than a cell may hold.
        const QByteArray beyondACell(SheetFile::kMaxCellChars + 1, 'a');
        const auto rowsOf = [](int count, const QByteArray& cell) {
            QByteArray rows;
            for (int r = 1; r <= count; ++r)
                rows += "<row r=\"" + QByteArray::number(r) + "\">" + cell + "</row>";
            return rows;
        };
        // The same shared index 0 on a thousand rows, so an oversized shared text would be shown a
        // thousand times.
        const QByteArray sharedOnRows = rowsOf(1000, "<c t=\"s\"><v>0</v></c>");
        // Writes a workbook under the given name, with longParts built from a prefix, a chunk
        // repeated a given number of times, and a suffix, so a huge part compresses into a small
        // file.
        const auto workbook = [this](const QString& name, const QMap<QString, QByteArray>& parts,
                                  const QMap<QString, TestSheets::LongPart>& longParts = {}) {
            const QString file = path(name);
            QFile::remove(file);
            TestSheets::writeZip(file, parts, longParts);
            return file;
        };
        // The part limit in megabytes, as the error names it: kMaxPartBytes shifted right by 20.
        const QString partLimit = QStringLiteral("%1 MB").arg(SheetFile::kMaxPartBytes >> 20);
        const QString cellLimit = QString::number(SheetFile::kMaxCellChars);
        const QByteArray main = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
        const QString stringsPart = QStringLiteral("xl/sharedStrings.xml");

        QTest::newRow("a shared text one character beyond a cell, on a thousand rows")
            << workbook(QStringLiteral("shared.xlsx"),
                   TestSheets::workbookParts(sharedOnRows, {}, "<si><t>" + beyondACell + "</t></si>"))
            << cellLimit;
        QTest::newRow("a text beyond a cell in the sheet itself") << workbook(QStringLiteral("inline.xlsx"),
            TestSheets::workbookParts("<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>" + beyondACell
                + "</t></is></c></row>")) << QStringLiteral("单元格 B2 的内容超过 %1 个字").arg(cellLimit);
        QTest::newRow("a formula's text beyond a cell") << workbook(QStringLiteral("formula.xlsx"),
            TestSheets::workbookParts("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>" + beyondACell
                + "</v></c></row>")) << cellLimit;
        QTest::newRow("a number of more digits than a cell holds") << workbook(QStringLiteral("digits.xlsx"),
            TestSheets::workbookParts("<row r=\"1\"><c r=\"A1\"><v>"
                + QByteArray(SheetFile::kMaxCellChars + 1, '7') + "</v></c></row>"))
                                                                   << cellLimit;
        QTest::newRow("one shared text of 200 million characters on a thousand rows")
            << workbook(QStringLiteral("huge-text.xlsx"), TestSheets::workbookParts(sharedOnRows),
                   {{stringsPart, {main + "<si><t>", QByteArray(1000, 'a'), 200'000, "</t></si></sst>"}}})
            << partLimit;
        QTest::newRow("a sheet inflating beyond what a part may hold") << workbook(
            QStringLiteral("huge-sheet.xlsx"), TestSheets::workbookParts({}),
            {{sheetPart,
                {"<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">",
                    QByteArray(1024, ' '), SheetFile::kMaxPartBytes / 1024, "<sheetData/></worksheet>"}}})
                                                                       << partLimit;
        // Each of the two long parts is half the workbook limit in 1024-byte chunks, so together
        // with their framing they pass kMaxWorkbookBytes.
        const qint64 halfTheWhole = SheetFile::kMaxWorkbookBytes / 2 / 1024;
        QTest::newRow("parts each within bounds, beyond the whole together")
            << workbook(QStringLiteral("huge-parts.xlsx"), TestSheets::workbookParts({}),
                   {{stringsPart, {main, QByteArray(1024, ' '), halfTheWhole, "<si><t>x</t></si></sst>"}},
                       {sheetPart,
                           {"<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">",
                               QByteArray(1024, ' '), halfTheWhole, "<sheetData/></worksheet>"}}})
            << QStringLiteral("合计超过 %1 MB").arg(SheetFile::kMaxWorkbookBytes >> 20);

        QMap<QString, QByteArray> crowded = TestSheets::workbookParts(sharedOnRows, {}, "<si><t>x</t></si>");
        // 10,001 small parts added to a workbook that is otherwise readable.
        for (int i = 0; i <= 10000; ++i)
            crowded.insert(QStringLiteral("xl/media/%1.txt").arg(i), "x");
        QTest::newRow("an archive listing more parts than any workbook has")
            << workbook(QStringLiteral("crowded.xlsx"), crowded) << QStringLiteral("部分太多");

        const QString small = workbook(QStringLiteral("small.xlsx"),
            TestSheets::workbookParts(
                "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>读数</t></is></c></row>"
                + QByteArray(50000, ' ')));
        const QByteArray zip = FileBytes::read(small);
        // Rewrites the recorded size of the sheet part in the local header, the central directory,
        // or both, leaving the data as it is.
        const auto patched = [&](const QString& name, quint32 size, TestSheets::Headers which) {
            const QString file = path(name);
            FileBytes::write(file, TestSheets::withRecordedSize(zip, sheetPart.toUtf8(), size, which));
            return file;
        };
        QTest::newRow("headers claiming 250 MB") << patched(QStringLiteral("claims-more.xlsx"), 250u << 20,
            TestSheets::Headers::Both) << partLimit;
        // A size in the central directory alone is enough to refuse the part before inflating it.
        QTest::newRow("the directory claiming 250 MB, the part's own header less")
            << patched(QStringLiteral("directory-more.xlsx"), 250u << 20, TestSheets::Headers::Central)
            << partLimit;
        // A recorded size smaller than the data, or a local header that disagrees with the
        // directory, is reported as damage rather than as a limit.
        QTest::newRow("headers claiming less than the part holds")
            << patched(QStringLiteral("claims-less.xlsx"), 1000, TestSheets::Headers::Both) << "已经损坏";
        QTest::newRow("the part's own header claiming more than the directory")
            << patched(QStringLiteral("local-more.xlsx"), 250u << 20, TestSheets::Headers::Local)
            << "已经损坏";

        QTest::newRow("a full cell's text on more cells than a sheet holds in all")
            << workbook(QStringLiteral("many-references.xlsx"),
                   TestSheets::workbookParts(
                       rowsOf(int(SheetFile::kMaxSheetChars / SheetFile::kMaxCellChars) + 1,
                           "<c t=\"s\"><v>0</v></c>"),
                       {}, "<si><t>" + QByteArray(SheetFile::kMaxCellChars, 'a') + "</t></si>"))
            << QStringLiteral("合计超过");

        const QString csv = path(QStringLiteral("long.csv"));
        TestSheets::writeFile(csv, "楼号,读数\n1号楼,\"" + beyondACell + "\"\n");
        QTest::newRow("a .csv field beyond a cell")
            << csv << QStringLiteral("第 2 行第 2 列的内容超过 %1 个字").arg(cellLimit);
        const QString large = path(QStringLiteral("large.csv"));
        {
            QFile file(large);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("楼号,读数\n");
            // One byte over kMaxPartBytes, so the csv is refused by its size before any of it is
            // parsed.
            QVERIFY(file.resize(SheetFile::kMaxPartBytes + 1)); // sparse: no room taken on disk
        }
        QTest::newRow("a .csv beyond the largest text")
            << large << QStringLiteral("太大(超过 %1 MB)").arg(SheetFile::kMaxPartBytes >> 20);
    }

    void costlySheetsRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, says);
        Sheet sheet;
        sheet.rows << SheetRow();
        QString error;
        QVERIFY(!SheetFile::read(file, &sheet, &error));
        QVERIFY2(error.contains(says), qPrintable(error));
        QVERIFY(sheet.rows.isEmpty());
    }

    // A cell holds as many characters as a spreadsheet cell, counted as the cell shows them.
    void fullCellsRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");

        // Exactly kMaxCellChars characters, each more than one byte in UTF-8, so the limit counts
        // characters rather than bytes.
        const QString full(SheetFile::kMaxCellChars, u'读');
        const QByteArray fullUtf8 = full.toUtf8();
        QTest::newRow(".csv") << "full.csv" << QByteArray("\"" + fullUtf8 + "\",2\n") << full;
        const auto workbook = [this](const QMap<QString, QByteArray>& parts) {
            const QString file = path(QStringLiteral("parts.zip"));
            QFile::remove(file);
            TestSheets::writeZip(file, parts);
            return FileBytes::read(file);
        };
        QTest::newRow("shared text") << "full.xlsx"
                                     << workbook(TestSheets::workbookParts(
                                            "<row r=\"1\"><c t=\"s\"><v>0</v></c><c><v>2</v></c></row>", {},
                                            "<si><t>" + fullUtf8 + "</t></si>"))
                                     << full;
        // The inline text is longer than the limit as bytes, but after "_x003D_" decodes to "=" it
        // holds exactly kMaxCellChars characters and must be read.
        const QString escapedLast = QString(SheetFile::kMaxCellChars - 1, u'a') + u'=';
        QTest::newRow("inline text, its last character escaped")
            << "full.xlsx"
            << workbook(TestSheets::workbookParts("<row r=\"1\"><c t=\"inlineStr\"><is><t>"
                   + QByteArray(SheetFile::kMaxCellChars - 1, 'a')
                   + "_x003D_</t></is></c><c><v>2</v></c></row>"))
            << escapedLast;
    }

    void fullCellsRead()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString file = path(name);
        TestSheets::writeFile(file, bytes);
        Sheet sheet;
        QString error;
        QVERIFY2(SheetFile::read(file, &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.rows.size(), 1);
        // The second cell "2" shows the row was read past the full cell.
        QCOMPARE(sheet.rows[0].cell(0).text, expected);
        QCOMPARE(sheet.rows[0].cell(1).text, QStringLiteral("2"));
    }

    // A text that many cells show is held once, not once a cell.
    void sharedTextHeldOnce()
    {
        const QString file = path(QStringLiteral("shared-once.xlsx"));
        QByteArray rows;
        for (int r = 1; r <= 100; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c t=\"s\"><v>0</v></c></row>";
        TestSheets::writeZip(file,
            TestSheets::workbookParts(
                rows, {}, "<si><t>" + QByteArray(SheetFile::kMaxCellChars, 'x') + "</t></si>"));
        Sheet sheet;
        QString error;
        QVERIFY2(SheetFile::read(file, &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.rows.size(), 100);
        for (const SheetRow& row : std::as_const(sheet.rows)) {
            QCOMPARE(row.cell(0).text.size(), SheetFile::kMaxCellChars);
            // Each row's text points at the same data as the first row's, which shows the shared
            // text is one implicitly shared QString rather than a copy per cell.
            QCOMPARE(row.cell(0).text.constData(), sheet.rows[0].cell(0).text.constData());
        }
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_sheetfile, tst_SheetFile)
#include "tst_sheetfile.moc"
