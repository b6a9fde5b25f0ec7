// How long the largest sheets the office may bring in take to read, and how much memory, beside
// how soon sheets beyond the bounds are refused.
//
//   bench_sheets [FOLDER] [ROUNDS]
//
// FOLDER (default sheets-bench) receives the sheets on first use. Each sheet is read ROUNDS times
// (default 3), each time in a process of its own so that each peak of memory is its own; the best
// round is shown. A reading is what "读取" and `estate-office-db readings` do: the sheet read, its
// headings matched to the reading's columns, and the lines taken from it.
//
//   bench_sheets --read FILE    one reading, in a process of its own
#include "ProcessMemory.h"

#include <ColumnMatch.h>
#include <ReadingImport.h>
#include <SheetFile.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <ctime>
#include <functional>
#include <zip.h>

namespace {

const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// A part of a workbook written piece by piece; a failure on the way clears *ok.
class PartWriter
{
public:
    PartWriter(zipFile zip, const char* name, bool* ok)
        : m_zip(zip)
        , m_ok(ok)
    {
        zip_fileinfo info {};
        *m_ok = *m_ok
            && zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 0)
                == ZIP_OK;
    }
    ~PartWriter() { *m_ok = zipCloseFileInZip(m_zip) == ZIP_OK && *m_ok; }
    PartWriter(const PartWriter&) = delete;
    PartWriter& operator=(const PartWriter&) = delete;

    void write(const QByteArray& bytes)
    {
        *m_ok = *m_ok && zipWriteInFileInZip(m_zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
        m_size += bytes.size();
    }
    qint64 size() const { return m_size; }

private:
    zipFile m_zip;
    bool* m_ok;
    qint64 m_size = 0;
};

// A workbook of one sheet: `strings` writes the shared strings (nothing when it writes nothing),
// `rows` the sheet's rows.
bool writeWorkbook(const QString& path, const std::function<void(PartWriter&)>& strings,
    const std::function<void(PartWriter&)>& rows)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    {
        PartWriter book(zip, "xl/workbook.xml", &ok);
        book.write("<workbook " + kMain
            + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
              "<sheet name=\"读数\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    }
    {
        PartWriter rels(zip, "xl/_rels/workbook.xml.rels", &ok);
        rels.write("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" "
                   "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                   "Target=\"worksheets/sheet1.xml\"/></Relationships>");
    }
    if (strings) {
        PartWriter part(zip, "xl/sharedStrings.xml", &ok);
        part.write("<sst " + kMain + ">");
        strings(part);
        part.write("</sst>");
    }
    {
        PartWriter sheet(zip, "xl/worksheets/sheet1.xml", &ok);
        sheet.write("<worksheet " + kMain + "><sheetData>");
        rows(sheet);
        sheet.write("</sheetData></worksheet>");
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

QByteArray inlineCell(const QByteArray& text)
{
    return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

const QByteArray kHeadings = "<row r=\"1\">" + inlineCell("楼号") + inlineCell("房间号") + inlineCell("编号")
    + inlineCell("读数") + "</row>";

// The sheet part as large as a part may be: a line a room (building, room, owner, reading), as
// many lines as the cells allowed.
bool writeLargestSheet(const QString& path)
{
    return writeWorkbook(
        path,
        [](PartWriter& part) {
            for (int b = 1; b <= 20; ++b)
                part.write("<si><t>" + QByteArray::number(b) + "号楼</t></si>");
        },
        [](PartWriter& sheet) {
            sheet.write(kHeadings);
            qint64 cells = 4;
            for (int r = 2;
                 sheet.size() < SheetFile::kMaxPartBytes - 4096 && cells + 4 <= SheetFile::kMaxCells;
                 ++r, cells += 4) {
                const QByteArray n = QByteArray::number(r);
                sheet.write("<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>"
                    + QByteArray::number(r % 20) + "</v></c><c r=\"B" + n + "\"><v>"
                    + QByteArray::number(101 + r % 1800) + "</v></c><c r=\"C" + n
                    + "\" t=\"inlineStr\"><is><t>业主" + n + "</t></is></c><c r=\"D" + n + "\"><v>"
                    + QByteArray::number(r % 9000) + "." + QByteArray::number(r % 10) + "</v></c></row>");
            }
        });
}

// Shared strings as large as a part may be, of texts as long as a cell holds, shown on as many
// cells as the characters of a sheet allow; the sheet within what the workbook may hold besides.
bool writeLongestTexts(const QString& path)
{
    int strings = 0;
    return writeWorkbook(
        path,
        [&strings](PartWriter& part) {
            // Full-width digits, which the steps after reading turn into plain ones: each cell showing the
            // text then holds its own copy.
            const QByteArray text = QString(SheetFile::kMaxCellChars - 6, u'１').toUtf8();
            while (part.size() + text.size() + 64 < SheetFile::kMaxPartBytes) {
                part.write("<si><t>" + QByteArray::number(100000 + strings) + text + "</t></si>");
                ++strings;
            }
        },
        [&strings](PartWriter& sheet) {
            sheet.write(kHeadings);
            // The headings' characters, then a line's: building, room and the shared text.
            qint64 characters = 9;
            for (int r = 2;; ++r) {
                characters += 3 + 3 + SheetFile::kMaxCellChars;
                if (characters > SheetFile::kMaxSheetChars)
                    break;
                const QByteArray n = QByteArray::number(r);
                sheet.write("<row r=\"" + n + "\">" + inlineCell("1号楼") + "<c><v>101</v></c>"
                    + "<c t=\"s\"><v>" + QByteArray::number(r % strings) + "</v></c></row>");
            }
        });
}

// A .csv file as large as a sheet's text may be, its cells and characters within the sheet's bounds.
bool writeLargestCsv(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("楼号,房间号,编号,读数,备注\r\n");
    qint64 cells = 5;
    qint64 characters = 11;
    const QByteArray remark = QString(40, u'备').toUtf8();
    QByteArray block;
    for (int r = 2;; ++r) {
        const QByteArray line = QByteArray::number(1 + r % 20) + "号楼," + QByteArray::number(101 + r % 1800)
            + ",业主" + QByteArray::number(r) + "," + QByteArray::number(r % 9000) + ".5,\"" + remark
            + "\"\r\n";
        characters += QString::fromUtf8(line).size() - 8; // not the separators, quotes and line end
        cells += 5;
        if (file.size() + block.size() + line.size() > SheetFile::kMaxPartBytes - 4096
            || cells > SheetFile::kMaxCells || characters > SheetFile::kMaxSheetChars)
            break;
        block += line;
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return file.error() == QFileDevice::NoError;
}

// One shared text of 200 million characters shown on a thousand lines, 200 KB on disk.
bool writeHugeText(const QString& path)
{
    return writeWorkbook(
        path,
        [](PartWriter& part) {
            part.write("<si><t>");
            const QByteArray run(1 << 20, '1');
            for (qint64 written = 0; written < 200'000'000; written += run.size())
                part.write(run);
            part.write("</t></si>");
        },
        [](PartWriter& sheet) {
            sheet.write(kHeadings);
            for (int r = 2; r <= 1001; ++r)
                sheet.write("<row r=\"" + QByteArray::number(r) + "\">" + inlineCell("1号楼")
                    + "<c><v>101</v></c><c/><c t=\"s\"><v>0</v></c></row>");
        });
}

// One shared text as long as a part may hold: the most a refusal may cost, as it is inflated.
bool writeTextAtThePartBound(const QString& path)
{
    return writeWorkbook(
        path,
        [](PartWriter& part) {
            part.write("<si><t>");
            const QByteArray run(1 << 20, '1');
            while (part.size() + run.size() + 64 < SheetFile::kMaxPartBytes)
                part.write(run);
            part.write("</t></si>");
        },
        [](PartWriter& sheet) {
            sheet.write(kHeadings);
            sheet.write("<row r=\"2\"><c t=\"s\"><v>0</v></c></row>");
        });
}

double processorSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// One reading: the sheet, its headings matched, its lines taken. Prints the milliseconds (clock
// and processor) and peak KiB of the sheet's reading and of the whole, the lines, and the refusal.
int readOnce(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    const double processor = processorSeconds();
    Sheet sheet;
    QString error;
    const bool read = SheetFile::read(path, &sheet, &error);
    const qint64 readMs = clock.elapsed();
    const double readProcessor = processorSeconds() - processor;
    const long readPeak = ProcessMemory::peakKilobytes();
    qsizetype lines = 0;
    if (read) {
        const ReadingImport::Columns columns = ReadingImport::match(ColumnMatch::headings(sheet), nullptr);
        lines = ReadingImport::rows(sheet, columns).size();
    }
    std::printf("%lld %.0f %ld %lld %.0f %ld %lld %s\n", static_cast<long long>(readMs), readProcessor * 1000,
        readPeak, static_cast<long long>(clock.elapsed()), (processorSeconds() - processor) * 1000,
        ProcessMemory::peakKilobytes(), static_cast<long long>(lines), read ? "" : qUtf8Printable(error));
    return 0;
}

struct Round
{
    qint64 readMs = -1;
    qint64 readProcessorMs = 0;
    long readPeak = 0;
    qint64 wholeMs = 0;
    qint64 wholeProcessorMs = 0;
    long wholePeak = 0;
    qint64 lines = 0;
    QString refusal;
};

Round measure(const QString& path, int rounds)
{
    Round best;
    for (int i = 0; i < rounds; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read"), path});
        child.waitForFinished(-1);
        const QString out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        const QStringList f = out.split(u' ');
        if (child.exitCode() != 0 || f.size() < 7) {
            std::fprintf(stderr, "reading %s failed\n", qPrintable(path));
            return best;
        }
        Round round {f[0].toLongLong(), f[1].toLongLong(), f[2].toLong(), f[3].toLongLong(),
            f[4].toLongLong(), f[5].toLong(), f[6].toLongLong(), f.mid(7).join(u' ')};
        if (best.readMs < 0 || round.wholeMs < best.wholeMs)
            best = round;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--read"))
        return readOnce(args.value(2));
    const QDir folder(args.value(1, QStringLiteral("sheets-bench")));
    const int rounds = qMax(1, args.value(2, QStringLiteral("3")).toInt());
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        return 1;

    struct Case
    {
        const char* name;
        const char* what;
        bool (*write)(const QString&);
    };
    const Case cases[] = {
        {"largest-sheet.xlsx", "sheet part at its bound, cells near theirs", writeLargestSheet},
        {"longest-texts.xlsx", "shared texts at the part bound, full cells up to the characters' bound",
            writeLongestTexts},
        {"largest.csv", ".csv at the text bound", writeLargestCsv},
        {"huge-text.xlsx", "one text of 200 million characters on 1,000 lines", writeHugeText},
        {"text-at-part-bound.xlsx", "one text as long as a part may hold", writeTextAtThePartBound},
    };
    std::printf("%-24s %9s %9s %9s %7s %9s %9s %9s %9s  %s\n", "sheet", "file KiB", "read ms", "cpu ms",
        "peak MiB", "whole ms", "cpu ms", "peak MiB", "lines", "refused with");
    for (const Case& c : cases) {
        const QString path = folder.filePath(QString::fromUtf8(c.name));
        if (!QFileInfo::exists(path)) {
            std::printf("writing %s (%s) ...\n", c.name, c.what);
            std::fflush(stdout);
            if (!c.write(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        const Round r = measure(path, rounds);
        if (r.readMs < 0)
            return 1;
        std::printf("%-24s %9lld %9lld %9lld %7ld %9lld %9lld %9ld %9lld  %s\n", c.name,
            static_cast<long long>(QFileInfo(path).size() / 1024), static_cast<long long>(r.readMs),
            static_cast<long long>(r.readProcessorMs), r.readPeak / 1024, static_cast<long long>(r.wholeMs),
            static_cast<long long>(r.wholeProcessorMs), r.wholePeak / 1024, static_cast<long long>(r.lines),
            qUtf8Printable(r.refusal));
    }
    return 0;
}
