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

        const QByteArray builtIn = "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
        const auto custom = [](const char* code) {
            return "<numFmts count=\"1\"><numFmt numFmtId=\"176\" formatCode=\"" + QByteArray(code)
                + "\"/></numFmts><cellStyleXfs count=\"1\"><xf numFmtId=\"0\"/></cellStyleXfs><cellXfs "
                  "count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"176\"/></cellXfs>";
        };
        const qint64 in1900 = QDate(1899, 12, 30).daysTo(QDate(2026, 12, 15));
        const qint64 in1904 = QDate(1904, 1, 1).daysTo(QDate(2026, 12, 15));
        QTest::newRow("1900 system") << QByteArray() << builtIn << QByteArray::number(in1900)
                                     << "d:2026-12-15 00:00:00";
        QTest::newRow("1904 system") << QByteArray("<workbookPr date1904=\"1\"/>") << builtIn
                                     << QByteArray::number(in1904) << "d:2026-12-15 00:00:00";
        QTest::newRow("1904 system, the other form")
            << QByteArray("<workbookPr date1904=\"true\"/>") << builtIn << QByteArray::number(in1904)
            << "d:2026-12-15 00:00:00";
        QTest::newRow("time of day") << QByteArray() << builtIn << QByteArray::number(in1900) + ".5"
                                     << "d:2026-12-15 12:00:00";
        QTest::newRow("before the day that never was")
            << QByteArray() << builtIn << QByteArray("59") << "d:1900-02-28 00:00:00";
        QTest::newRow("after it") << QByteArray() << builtIn << QByteArray("61") << "d:1900-03-01 00:00:00";
        QTest::newRow("a Chinese date format") << QByteArray() << custom("yyyy&quot;年&quot;m&quot;月&quot;")
                                               << QByteArray::number(in1900) << "d:2026-12-15 00:00:00";
        QTest::newRow("a locale in brackets") << QByteArray() << custom("[$-804]yyyy/m/d")
                                              << QByteArray::number(in1900) << "d:2026-12-15 00:00:00";
        QTest::newRow("a number format stays a number")
            << QByteArray() << custom("0.00") << QByteArray("120.5") << "n:120.5";
        QTest::newRow("a colour is no date")
            << QByteArray() << custom("[Red]0.0") << QByteArray("7") << "n:7";
        QTest::newRow("quoted letters are no date")
            << QByteArray() << custom("0&quot; m3 day&quot;") << QByteArray("7") << "n:7";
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
        parts[QStringLiteral("xl/workbook.xml")].replace(
            "<sheets>", "<sheets><sheet name=\"hidden\" sheetId=\"2\" state=\"hidden\" r:id=\"rId2\"/>");
        TestSheets::writeZip(file, parts);
        Sheet sheet;
        QString error;
        QVERIFY2(SheetFile::read(file, &sheet, &error), qPrintable(error));
        QCOMPARE(described(sheet), QStringList {"1|t:楼 号|t:读数|t:房间号|t:=公式|e:#N/A"});
    }

    void csvEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QStringList lines {QStringLiteral("楼号,房间号,读数"), QStringLiteral("1号楼,101,135"),
            QStringLiteral("2号楼,201,八十")};
        QTest::newRow("UTF-8") << TestSheets::utf8Lines(lines);
        QTest::newRow("UTF-8 with a byte-order mark") << TestSheets::utf8Lines(lines, true);
        QTest::newRow("GB18030, as the old Windows programs save") << TestSheets::gb18030Lines(lines);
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
        QTest::newRow("tab separated, as a sheet copied out")
            << QByteArray("a\tb\tc,d\n1\t2\t2,5\n") << QStringList {"1|t:a|t:b|t:c,d", "2|t:1|t:2|t:2,5"};
        QTest::newRow("semicolons, as some locales write")
            << QByteArray("a;b\n1;2\n") << QStringList {"1|t:a|t:b", "2|t:1|t:2"};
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

        const QString good = path(QStringLiteral("good.xlsx"));
        TestSheets::writeXlsx(
            good, {{QStringLiteral("楼号"), QStringLiteral("读数")}, {QStringLiteral("1号楼"), 5}});
        const QByteArray whole = FileBytes::read(good);
        QVERIFY(whole.size() > 1000);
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
        QTest::newRow("a cell beyond the last column")
            << "a.xlsx" << sheetWith("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>") << "已经损坏";
        QTest::newRow("a row beyond the last")
            << "a.xlsx" << sheetWith("<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>") << "已经损坏";
        QTest::newRow("an old .xls") << "a.xls"
                                     << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, '\0')
                                     << "另存为 .xlsx 或 .csv";
        QTest::newRow("a quote never closed")
            << "a.csv" << QByteArray("楼号,读数\n\"1号楼,5\n") << "引号没有配对";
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
        QVERIFY(!SheetFile::read(m_dir.path(), &sheet, &error));
        QVERIFY2(error.contains(QStringLiteral("不是一个文件")), qPrintable(error));
    }

    // A sheet that spans more cells than any month could: refused before memory runs out.
    void tooManyCells()
    {
        QByteArray line = "a" + QByteArray(int(SheetFile::kMaxCells), ',') + "\n";
        Sheet sheet;
        QString error;
        QVERIFY(!SheetFile::readCsv(line, &sheet, &error));
        QVERIFY2(error.contains(QStringLiteral("表格太大")), qPrintable(error));
        const QString file = path(QStringLiteral("wide.xlsx"));
        QByteArray rows;
        for (int r = 1; r <= 130; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r)
                + "\"><v>1</v></c></row>";
        TestSheets::writeZip(file, TestSheets::workbookParts(rows));
        QVERIFY(!SheetFile::read(file, &sheet, &error));
        QVERIFY2(error.contains(QStringLiteral("表格太大")), qPrintable(error));
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_sheetfile, tst_SheetFile)
#include "tst_sheetfile.moc"
