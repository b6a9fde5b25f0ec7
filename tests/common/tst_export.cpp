/*
 * Runs the spreadsheet export end to end against a test database and fake dialogs and desktop,
 * then reads the written .xlsx back with a reader of its own: unzip extracts the sheet and
 * shared-string parts, and QXmlStreamReader turns them into a Sheet of typed Cells keyed by
 * reference. Each test fills tblMember, calls modFunction::ExportRecordsetToExcel or
 * XlsxSheetWriter directly, and compares cells, file names, opened files and dialog messages. init
 * installs the fakes, a shared database and a private TMPDIR before every test. cleanup fails the
 * test on any unexpected dialog, then restores TMPDIR and folder permissions so the folder can be
 * removed.
 */
#include <FakeSeams.h>
#include <SpreadsheetExport.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <XlsxSheetWriter.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

// One cell as an independent reader sees it in the sheet's XML.
struct Cell
{
    // readSheet turns inlineStr and str into s and gives a missing t attribute n, so a text
    // compares the same however the sheet stored it.
    QString type; // "n" number, "s" text (inline or shared), "b" boolean, ...
    // For a shared string this is the resolved text, not the index; for an inline text it is every
    // t run joined, with _xHHHH_ runs decoded.
    QString value;
};

// The first sheet of an .xlsx file, read with unzip and an XML reader of its own: cells by their
// reference ("A1"), and the highest row number.
struct Sheet
{
    // Holds only cells that appear as c elements, so a cell the writer leaves out is absent, which
    // the tests check with contains().
    QHash<QString, Cell> cells;
    // The largest r attribute of any row element: a header and two records give 3.
    int lastRow = 0;
    // True only when the sheet part was found and parsed without an XML error.
    bool ok = false;

    // An absent reference gives a Cell with empty type and value, which equals no text() or
    // number().
    Cell at(const QString& ref) const { return cells.value(ref); }
};

// unzip -p writes the one member to standard output. A timeout of sixty seconds, a failure to
// start or a nonzero exit code (no such member, bad archive) all give an empty array.
QByteArray unzipped(const QString& file, const QString& member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// A text of the sheet's XML as a spreadsheet program shows it: each _xHHHH_ is the character it
// names, _x005F_ among them the underscore.
QString shown(const QString& text)
{
    // Exactly four hex digits between a lowercase _x and an underscore, so _X0041_ and _x12_ stay
    // as written.
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    // Text between matches is copied unchanged and each match becomes its UTF-16 unit, e.g.
    // a_x0041_b gives aAb. Matches do not overlap: in _x0041_x0042_ the first run uses the
    // underscore that ends it, so the result is Ax0042_.
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        // The capture holds only hex digits, so the base-16 conversion succeeds; 005F gives the
        // underscore.
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// Lists the shared strings in file order, so index i matches the number a type-s cell holds in its
// v element. An entry split into several t runs is joined into one string. A file with no
// shared-strings part gives an empty list.
QStringList sharedStrings(const QString& file)
{
    QStringList strings;
    const QByteArray xml = unzipped(file, QStringLiteral("xl/sharedStrings.xml"));
    QXmlStreamReader r(xml);
    QString current;
    bool inSi = false;
    while (!r.atEnd()) {
        r.readNext();
        // Each si starts a new string; current is cleared so one entry never runs into the next.
        if (r.isStartElement() && r.name() == QLatin1String("si")) {
            inSi = true;
            current.clear();
        } else if (inSi && r.isStartElement() && r.name() == QLatin1String("t")) {
            current += shown(r.readElementText());
        } else if (r.isEndElement() && r.name() == QLatin1String("si")) {
            strings << current;
            inSi = false;
        }
    }
    return strings;
}

// Only sheet1.xml is read; a missing sheet part returns a Sheet with ok false and no cells. The
// shared strings are loaded first so each type-s cell can be resolved when its c element ends.
Sheet readSheet(const QString& file)
{
    Sheet sheet;
    const QByteArray xml = unzipped(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (xml.isEmpty())
        return sheet;
    const QStringList shared = sharedStrings(file);
    QXmlStreamReader r(xml);
    QString ref;
    Cell cell;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("row")) {
            sheet.lastRow = qMax(sheet.lastRow, r.attributes().value(QLatin1String("r")).toInt());
        } else if (r.isStartElement() && r.name() == QLatin1String("c")) {
            ref = r.attributes().value(QLatin1String("r")).toString();
            const QString t = r.attributes().value(QLatin1String("t")).toString();
            // A new Cell per c element, so the t runs of one cell never carry over into the next.
            // Numbers carry no t attribute, hence the default n.
            cell = Cell {t.isEmpty() ? QStringLiteral("n") : t, {}};
        } else if (r.isStartElement() && r.name() == QLatin1String("v")) {
            // v holds a number, a boolean or a shared-string index, depending on the type read at
            // the c start.
            cell.value = r.readElementText();
        } else if (r.isStartElement() && r.name() == QLatin1String("t")) {
            // Inline texts sit in t elements and may be split into runs, so the runs are appended.
            cell.value += shown(r.readElementText());
        } else if (r.isEndElement() && r.name() == QLatin1String("c")) {
            if (cell.type == QLatin1String("s"))
                cell = Cell {QStringLiteral("s"), shared.value(cell.value.toInt())};
            else if (cell.type == QLatin1String("inlineStr") || cell.type == QLatin1String("str"))
                cell.type = QStringLiteral("s");
            sheet.cells.insert(ref, cell);
        }
    }
    // A malformed or truncated sheet leaves ok false, though the cells read before the error stay
    // in the map.
    sheet.ok = !r.hasError();
    return sheet;
}

// An expected number, compared as the exact text in v, e.g. 30 or 2.5.
Cell number(const QString& value)
{
    return {QStringLiteral("n"), value};
}

// An expected text, whether the sheet stored it shared or inline.
Cell text(const QString& value)
{
    return {QStringLiteral("s"), value};
}

// Needed by QCOMPARE on Cells; both type and value must match.
bool operator==(const Cell& a, const Cell& b)
{
    return a.type == b.type && a.value == b.value;
}

} // namespace

namespace QTest {
// Lets QCOMPARE print a failing Cell as type:value; QTest frees the qstrdup copy.
template <> char* toString(const Cell& cell)
{
    return qstrdup(qPrintable(cell.type + QLatin1Char(':') + cell.value));
}
} // namespace QTest

// The export read back by an independent reader: the file is unzipped and its sheet XML parsed
// here, not through the library that wrote it.
class tst_Export : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sheetLayoutAndValues();
    void moreRowsThanSixteenBitsExportedWhole();
    void emptySetStartsNothing();
    void fileNamedAfterWhatAndWhen();
    void writeFailureNamesTheFile_data();
    void writeFailureNamesTheFile();
    void openFailureNamesTheFile();
    void cancelRemovesTheFile();
    void longTextsAreCutToACell();
    void shortenedCellsAreNamed();
    void textsShownAsWritten_data();
    void textsShownAsWritten();
    void escapeLikeTextsCutToWhatACellShows();

private:
    // Opens a new recordset over every row of tblMember through modFunction::Db().
    RecordsetPtr residents() const
    {
        return modFunction::Db().OpenRecordset(QStringLiteral("Select * From tblMember"));
    }
    // The names of the .xlsx files in this test's folder, sorted by name so that comparisons do
    // not depend on creation order.
    QStringList exportedFiles() const
    {
        return QDir(m_temp->path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
    }
    // One statement inserts count rows through a recursive CTE: row i gets number i, a name ending
    // in i, age i % 90 and one fixed move-in value. For i = 40000 the age is 40000 % 90 = 40.
    void addManyResidents(int count) const
    {
        m_db->exec(
            QStringLiteral("INSERT INTO tblMember (编号, 名字, 年龄, 入住日期) "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "SELECT i, '住户' || i, i % 90, '2020-01-02 03:04:05' FROM n"),
            {count});
    }

    // Replaced in init by Fakes::install(); its dialogs and desktop record what the export shows
    // and opens.
    Fakes m_fakes {};
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_temp;
    // TMPDIR as it was before init, put back in cleanup.
    QByteArray m_oldTemp;
};

void tst_Export::init()
{
    m_fakes = Fakes::install();
    m_db = std::make_unique<TestDatabase>();
    m_db->useAsShared();
    // The exports go to a temporary folder of this test.
    m_temp = std::make_unique<QTemporaryDir>();
    // TMPDIR is saved and redirected, so the tests expect every export in m_temp.
    m_oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    // A delay of 700; only cancelRemovesTheFile lowers it to 0 so its progress box appears at
    // once.
    SpreadsheetExport::setProgressDelay(700);
}

void tst_Export::cleanup()
{
    // Any dialog the fakes did not expect fails the test, with their texts joined by |.
    QVERIFY2(m_fakes.dialogs->unexpected.isEmpty(), qPrintable(m_fakes.dialogs->unexpected.join(u'|')));
    qputenv("TMPDIR", m_oldTemp);
    // Gives back the write permission writeFailureNamesTheFile may have removed; without it
    // QTemporaryDir could not delete the folder.
    QFile::setPermissions(m_temp->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_temp.reset();
    m_db.reset();
}

void tst_Export::sheetLayoutAndValues()
{
    // The first record fills most fields, among them a number with a leading zero stored as text
    // and a move-in date with no move-out date.
    m_db->exec(QStringLiteral("INSERT INTO tblMember (编号, 名字, 性别, 年龄, 联系电话, 入住日期, 迁出日期, "
                              "SubCategoryID) VALUES ('0012', ?, '男', 30, '13800000000', "
                              "'2007-03-28 14:05:09', NULL, 7)"),
        {QStringLiteral("张三")});
    // The second record carries quotes, XML's own characters, text with spaces at both ends and a
    // NULL age.
    m_db->exec(QStringLiteral("INSERT INTO tblMember (编号, 名字, 年龄, 备注) VALUES ('13', ?, NULL, ?)"),
        {QStringLiteral("O'Neil \"老王\" <A&B>"), QStringLiteral("  两边有空格  ")});
    RecordsetPtr rs = residents();

    QVERIFY(modFunction::ExportRecordsetToExcel(rs, nullptr, QStringLiteral("住户信息")));

    QCOMPARE(m_fakes.dialogs->messages(), QStringList());
    QCOMPARE(m_fakes.desktop->opened.size(), 1);
    const QString file = m_fakes.desktop->opened.first();
    QVERIFY(QFile::exists(file));
    const Sheet sheet = readSheet(file);
    QVERIFY(sheet.ok);
    // A header row and two records give 3.
    QCOMPARE(sheet.lastRow, 3);

    // Row 1: the field names in field order.
    const QStringList header {QStringLiteral("ID"), QStringLiteral("编号"), QStringLiteral("名字"),
        QStringLiteral("性别"), QStringLiteral("年龄"), QStringLiteral("联系电话"), QStringLiteral("备注"),
        QStringLiteral("民族"), QStringLiteral("入住日期"), QStringLiteral("迁出日期"),
        QStringLiteral("SubCategoryID")};
    // Column letters come from 'A' + i, which holds for these 11 fields, A to K; L1 must then be
    // absent.
    for (int i = 0; i < header.size(); ++i)
        QCOMPARE(sheet.at(QString(QLatin1Char('A' + i)) + QLatin1Char('1')), text(header[i]));
    QVERIFY(!sheet.cells.contains(QStringLiteral("L1")));

    QCOMPARE(sheet.at(QStringLiteral("A2")), number(QStringLiteral("1")));
    QCOMPARE(sheet.at(QStringLiteral("B2")), text(QStringLiteral("0012"))); // a text stays a text
    QCOMPARE(sheet.at(QStringLiteral("C2")), text(QStringLiteral("张三")));
    QCOMPARE(sheet.at(QStringLiteral("E2")), number(QStringLiteral("30")));
    // The date is written as a text with slashes, not as a spreadsheet date number.
    QCOMPARE(sheet.at(QStringLiteral("I2")), text(QStringLiteral("2007/03/28 14:05:09")));
    QVERIFY(!sheet.cells.contains(QStringLiteral("J2"))); // no move-out date: an empty cell
    QCOMPARE(sheet.at(QStringLiteral("K2")), number(QStringLiteral("7")));
    QCOMPARE(sheet.at(QStringLiteral("C3")), text(QStringLiteral("O'Neil \"老王\" <A&B>")));
    QCOMPARE(sheet.at(QStringLiteral("G3")), text(QStringLiteral("  两边有空格  ")));
    // The NULL age leaves no cell at all.
    QVERIFY(!sheet.cells.contains(QStringLiteral("E3")));

    // Walked to the end: the set is after its last record.
    QVERIFY(rs->isEOF());
    // After the walk the position equals the record count, here 2.
    QCOMPARE(rs->position(), rs->RecordCount());
}

void tst_Export::moreRowsThanSixteenBitsExportedWhole()
{
    // Row numbers go past 32767, the largest signed 16-bit value.
    const int count = 40000;
    addManyResidents(count);
    RecordsetPtr rs = residents();
    QCOMPARE(rs->RecordCount(), count);

    QVERIFY(modFunction::ExportRecordsetToExcel(rs, nullptr, QStringLiteral("住户信息")));

    const Sheet sheet = readSheet(m_fakes.desktop->opened.value(0));
    QVERIFY(sheet.ok);
    // One more row than records because of the header.
    QCOMPARE(sheet.lastRow, count + 1);
    // Row 32768 holds record 32767, the first row past the signed 16-bit maximum.
    QCOMPARE(sheet.at(QStringLiteral("B32768")), text(QStringLiteral("32767")));
    QCOMPARE(sheet.at(QStringLiteral("B%1").arg(count + 1)), text(QString::number(count)));
    QCOMPARE(sheet.at(QStringLiteral("C%1").arg(count + 1)), text(QStringLiteral("住户%1").arg(count)));
    QCOMPARE(sheet.at(QStringLiteral("E%1").arg(count + 1)), number(QString::number(count % 90)));
    QCOMPARE(sheet.at(QStringLiteral("I%1").arg(count + 1)), text(QStringLiteral("2020/01/02 03:04:05")));
}

// An empty, a null and a closed recordset each return false with no dialog, no opened file and
// nothing written.
void tst_Export::emptySetStartsNothing()
{
    RecordsetPtr rs = residents();
    QVERIFY(!modFunction::ExportRecordsetToExcel(rs, nullptr, QStringLiteral("住户信息")));
    QVERIFY(!modFunction::ExportRecordsetToExcel(nullptr));
    rs->Close();
    QVERIFY(!modFunction::ExportRecordsetToExcel(rs));
    QCOMPARE(m_fakes.dialogs->shown.size(), 0);
    QCOMPARE(m_fakes.desktop->opened, QStringList());
    QCOMPARE(exportedFiles(), QStringList());
}

// The name is what, an underscore, a timestamp and .xlsx. A second export in the same second gets
// -2. In ../费用/明细 the separators become underscores and the dots are gone, giving _费用_明细.
void tst_Export::fileNamedAfterWhatAndWhen()
{
    m_db->exec(QStringLiteral("INSERT INTO tblMember (编号) VALUES ('1')"));
    RecordsetPtr rs = residents();
    // Two exports within one second get two files; a name cannot carry a folder.
    QVERIFY(modFunction::ExportRecordsetToExcel(rs, nullptr, QStringLiteral("住户信息")));
    QVERIFY(modFunction::ExportRecordsetToExcel(rs, nullptr, QStringLiteral("住户信息")));
    QVERIFY(modFunction::ExportRecordsetToExcel(rs, nullptr, QStringLiteral("../费用/明细")));
    QCOMPARE(exportedFiles(),
        QStringList({QStringLiteral("_费用_明细_20070328-140509.xlsx"),
            QStringLiteral("住户信息_20070328-140509-2.xlsx"),
            QStringLiteral("住户信息_20070328-140509.xlsx")}));
    // The first export opened the name with no suffix.
    QCOMPARE(m_fakes.desktop->opened.value(0),
        QDir(m_temp->path()).filePath(QStringLiteral("住户信息_20070328-140509.xlsx")));
    // Each export wrote the whole set again, from its first record.
    QCOMPARE(readSheet(m_fakes.desktop->opened.value(1)).at(QStringLiteral("B2")), text(QStringLiteral("1")));
}

// Three ways writing fails: a read-only folder, a folder that is not there, and a name too long
// for a file.
void tst_Export::writeFailureNamesTheFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<bool>("missingFolder");
    QTest::newRow("read-only temporary folder") << QStringLiteral("住户信息") << true << false;
    QTest::newRow("temporary folder gone") << QStringLiteral("住户信息") << false << true;
    // 120 repeats of one character, too long for a file name.
    QTest::newRow("name longer than a file name may be") << QString(120, QChar(0x4f4f)) << false << false;
}

void tst_Export::writeFailureNamesTheFile()
{
    QFETCH(QString, what);
    QFETCH(bool, readOnlyFolder);
    QFETCH(bool, missingFolder);
    m_db->exec(QStringLiteral("INSERT INTO tblMember (编号) VALUES ('1')"));
    RecordsetPtr rs = residents();
    QString folder = m_temp->path();
    if (readOnlyFolder) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        // A root user ignores the permission bits, so the case is skipped when the folder still
        // reports writable.
        if (QFileInfo(folder).isWritable())
            QSKIP("this user writes into a read-only folder (root)");
    }
    // Set after init, so cleanup still restores the TMPDIR saved before the test.
    if (missingFolder) {
        folder += QStringLiteral("/gone");
        qputenv("TMPDIR", QFile::encodeName(folder));
    }

    QVERIFY(!modFunction::ExportRecordsetToExcel(rs, nullptr, what));

    QCOMPARE(m_fakes.dialogs->messages().size(), 1);
    const QString message = m_fakes.dialogs->messages().first();
    // Built from the folder the export was pointed at, so the message must name the full native
    // path.
    const QString file = QDir(folder).filePath(what + QStringLiteral("_20070328-140509.xlsx"));
    QVERIFY2(message.contains(QDir::toNativeSeparators(file)), qPrintable(message));
    QVERIFY(message.startsWith(QStringLiteral("无法写入电子表格文件")));
    QCOMPARE(m_fakes.desktop->opened, QStringList());
    // No partial file is left, neither in the temporary folder nor in the working directory.
    QCOMPARE(QDir(m_temp->path()).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir::current().entryList({QStringLiteral("*.xlsx")}), QStringList());
}

void tst_Export::openFailureNamesTheFile()
{
    m_db->exec(QStringLiteral("INSERT INTO tblMember (编号) VALUES ('1')"));
    // Opening the finished file fails: the export returns false but keeps the file.
    m_fakes.desktop->succeeds = false;

    QVERIFY(!modFunction::ExportRecordsetToExcel(residents(), nullptr, QStringLiteral("住户信息")));

    const QString file = QDir(m_temp->path()).filePath(QStringLiteral("住户信息_20070328-140509.xlsx"));
    QCOMPARE(m_fakes.desktop->opened, QStringList {file});
    QCOMPARE(m_fakes.dialogs->messages().size(), 1);
    QVERIFY(m_fakes.dialogs->messages().first().contains(QDir::toNativeSeparators(file)));
    // The file is there for the user to open by hand.
    QCOMPARE(readSheet(file).at(QStringLiteral("B2")), text(QStringLiteral("1")));
}

void tst_Export::cancelRemovesTheFile()
{
    // 20000 rows keep the export busy long enough for its progress box to show.
    addManyResidents(20000);
    RecordsetPtr rs = residents();
    SpreadsheetExport::setProgressDelay(0);
    QWidget window;
    window.show();
    int cancels = 0;
    // The user presses the progress box's cancel button as soon as it shows.
    QTimer clicker;
    // A zero-interval timer looks for a visible progress box under window and clicks its first
    // push button.
    connect(&clicker, &QTimer::timeout, this, [&] {
        for (auto* box : window.findChildren<QProgressDialog*>()) {
            // wasCanceled stops a second click, so cancels counts one.
            if (box->isVisible() && !box->wasCanceled()) {
                if (auto* button = box->findChild<QPushButton*>()) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    ++cancels;
                }
            }
        }
    });
    clicker.start(0);

    QVERIFY(!modFunction::ExportRecordsetToExcel(rs, &window, QStringLiteral("住户信息")));
    clicker.stop();

    // One click was enough: nothing was opened, no dialog was shown and the partial file is gone.
    QCOMPARE(cancels, 1);
    QCOMPARE(m_fakes.desktop->opened, QStringList());
    QCOMPARE(m_fakes.dialogs->shown.size(), 0);
    QCOMPARE(QDir(m_temp->path()).entryList(QDir::Files), QStringList());
    // Even when canceled, the recordset is left at EOF.
    QVERIFY(rs->isEOF());
}

void tst_Export::longTextsAreCutToACell()
{
    const QString path = QDir(m_temp->path()).filePath(QStringLiteral("long.xlsx"));
    // XlsxSheetWriter used directly: open, then writes by zero-based row and column, so (0, 0) is
    // A1, then close.
    XlsxSheetWriter sheet(path);
    QVERIFY(sheet.open());
    // 40000 characters, read back at exactly MaxTextLength.
    QVERIFY(sheet.writeText(0, 0, QString(40000, QLatin1Char('x'))));
    // A QDateTime becomes the same slash form of text the export writes.
    QVERIFY(sheet.writeValue(0, 1, QDateTime(QDate(2007, 3, 28), QTime(14, 5, 9))));
    // A null QVariant writes no cell, so C1 is absent.
    QVERIFY(sheet.writeValue(0, 2, QVariant()));
    QVERIFY(sheet.writeValue(0, 3, 2.5));
    QVERIFY(sheet.close());
    const Sheet read = readSheet(path);
    QCOMPARE(read.at(QStringLiteral("A1")).value.size(), XlsxSheetWriter::MaxTextLength);
    QCOMPARE(read.at(QStringLiteral("B1")), text(QStringLiteral("2007/03/28 14:05:09")));
    QVERIFY(!read.cells.contains(QStringLiteral("C1")));
    QCOMPARE(read.at(QStringLiteral("D1")), number(QStringLiteral("2.5")));
}

// A remark longer than a sheet cell holds: the sheet holds what fits, and the clerk is told which
// cells hold less than the register.
void tst_Export::shortenedCellsAreNamed()
{
    // Only the second record's remark is too long; it lands on sheet row 3 after the header, and
    // the message names that row and the field.
    m_db->exec(QStringLiteral("INSERT INTO tblMember (编号, 名字, 备注) VALUES ('1', '张三', 'short'), "
                              "('2', '李四', ?), ('3', '王五', 'short')"),
        {QString(100000, QChar(0x5907))});
    RecordsetPtr rs = residents();
    QVERIFY(modFunction::ExportRecordsetToExcel(rs, nullptr, QStringLiteral("住户信息")));
    QCOMPARE(m_fakes.dialogs->messages(),
        QStringList {QStringLiteral(
            "以下单元格的内容超过电子表格一格最多能放的 32767 个字,表格中只有前 32767 个字:第 3 行“备注”")});
    const Sheet sheet = readSheet(m_fakes.desktop->opened.first());
    // Every record is still written: a header and three records give 4.
    QCOMPARE(sheet.lastRow, 4);
}

// A text is shown as it was written: the sheet's XML names characters as _xHHHH_, so a text that
// merely looks like such a run is written with its underscore escaped, or a spreadsheet would show
// "=" for a remark reading _x003D_.
void tst_Export::textsShownAsWritten_data()
{
    QTest::addColumn<QString>("written");
    QTest::newRow("a plain text") << QStringLiteral("张三");
    QTest::newRow("a text like an escaped character") << QStringLiteral("_x003D_");
    QTest::newRow("in lower case, amid other words") << QStringLiteral("见_x003d_号");
    // Must come back as written, neither as _x003D_ nor as =.
    QTest::newRow("a text like an escaped underscore") << QStringLiteral("_x005F_x003D_");
    // shown() would decode the first run here, so the text comes back unchanged only if the writer
    // escaped it.
    QTest::newRow("two runs sharing an underscore") << QStringLiteral("_x0041_x0042_");
    // None of these is a whole run: too few digits, a non-hex G, an uppercase X, no closing
    // underscore.
    QTest::newRow("underscores that begin no run") << QStringLiteral("_x12_ a_b _x004G_ _X0041_ _x0041");
    QTest::newRow("an equals sign, as a text") << QStringLiteral("=1+1");
    QTest::newRow("XML's own characters") << QStringLiteral("<a&b> \"'");
    // A control character both raw and written as a run.
    QTest::newRow("a control character") << QStringLiteral("a\x01b_x0001_");
    QTest::newRow("line breaks and tabs") << QStringLiteral("a\nb\tc");
}

void tst_Export::textsShownAsWritten()
{
    QFETCH(QString, written);
    m_db->exec(
        QStringLiteral("INSERT INTO tblMember (编号, 名字, 备注) VALUES ('1', ?, ?)"), {written, written});
    QVERIFY(modFunction::ExportRecordsetToExcel(residents(), nullptr, QStringLiteral("住户信息")));
    QCOMPARE(m_fakes.dialogs->messages(), QStringList());
    const Sheet sheet = readSheet(m_fakes.desktop->opened.value(0));
    QVERIFY(sheet.ok);
    // The same text goes through the name column and the remark column.
    QCOMPARE(sheet.at(QStringLiteral("C2")), text(written));
    QCOMPARE(sheet.at(QStringLiteral("G2")), text(written));
}

// Escaped underscores take room: a long text of runs fits a cell only in part. The sheet holds
// what fits, and the clerk is told how much of it.
void tst_Export::escapeLikeTextsCutToWhatACellShows()
{
    // 3000 runs of 7 characters make 21000, under MaxTextLength. If each underscore opening a run
    // is written as _x005F_, each run adds 6, so 3000 × 13 = 39000 characters are needed to write
    // it.
    const QString remark = QStringLiteral("_x003D_").repeated(3000);
    QVERIFY(remark.size() < XlsxSheetWriter::MaxTextLength);
    m_db->exec(QStringLiteral("INSERT INTO tblMember (编号, 名字, 备注) VALUES ('1', '张三', ?)"), {remark});
    QVERIFY(modFunction::ExportRecordsetToExcel(residents(), nullptr, QStringLiteral("住户信息")));
    const Sheet sheet = readSheet(m_fakes.desktop->opened.value(0));
    const QString held = sheet.at(QStringLiteral("G2")).value;
    QVERIFY(!held.isEmpty());
    QVERIFY(held.size() < remark.size());
    // What the cell holds is a leading part of the remark as shown.
    QVERIFY(remark.startsWith(held));
    const QStringList messages = m_fakes.dialogs->messages();
    QCOMPARE(messages.size(), 1);
    // The message ends by naming row 2 and how many characters were kept.
    QVERIFY2(messages.first().endsWith(QStringLiteral("第 2 行“备注”(只有前 %1 个字)").arg(held.size())),
        qPrintable(messages.first()));
}

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp.
ESTATE_TEST_MAIN(tst_export, tst_Export)
#include "tst_export.moc"
