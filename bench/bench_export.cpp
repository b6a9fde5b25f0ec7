// How long "打印明细" takes to write a large register to a workbook, beside the time the workbook
// library alone takes to write the same cells, and how much memory each needs.
//
//   bench_export [FILE] [RESIDENTS] [RUNS]
//
// FILE (default residents-export.db) is made with RESIDENTS residents (default 100,000; 11 columns
// each) when it does not exist yet. Each measurement runs RUNS times (default 3) in a process of
// its own, so that each peak of memory is its own; the best time of the runs is shown.
//
//   bench_export --export FILE OUT    one export through the program's own layer
//   bench_export --library FILE OUT   the same cells written by the library alone
#include "ProcessMemory.h"

#include <Recordset.h>
#include <Schema.h>
#include <SpreadsheetExport.h>
#include <clsCurrentDb.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include <xlsxwriter.h>

namespace {

// Starts a new peak: from here on VmHWM is the peak of what follows.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

bool generate(const QString& path, int residents)
{
    const QString name = QStringLiteral("generate");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QString error;
        ok = db.open() && Schema::create(db, &error);
        if (ok) {
            // Realistic residents: a Chinese name and remark, a room, most without a move-out date.
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral(
                "INSERT INTO tblMember (编号, 名字, 性别, 年龄, 联系电话, 备注, 民族, 入住日期, 迁出日期, "
                "SubCategoryID) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "SELECT printf('%06d', i), '业主' || i || '号', CASE WHEN i % 2 THEN '男' ELSE '女' END, "
                "18 + i % 70, '138' || printf('%08d', i), '第' || (i % 40 + 1) || '栋 \"东\" 单元', '汉', "
                "printf('20%02d-%02d-%02d 09:%02d:00', i % 20, i % 12 + 1, i % 28 + 1, i % 60), "
                "CASE WHEN i % 5 = 0 THEN printf('2023-%02d-15 17:30:00', i % 12 + 1) END, i % 3000 + 1 FROM "
                "n")
                            .arg(residents));
            if (!ok)
                error = q.lastError().text();
        }
        if (!ok)
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(error));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// One cell as the library is given it.
struct Cell
{
    enum Kind : char { Empty, Number, Text } kind = Empty;
    double number = 0;
    QByteArray text;
};

int exportOnce(const QString& path, const QString& out)
{
    clsCurrentDb::setLocator([path] { return path; });
    RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(QStringLiteral("Select * From tblMember"));
    const long before = ProcessMemory::statusKilobytes("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    // Told of its progress as the window's progress box is, without a box to show.
    int reports = 0;
    const SpreadsheetExport::Result result = SpreadsheetExport::writeRecordset(*rs, out, [&reports](int) {
        ++reports;
        return true;
    });
    const qint64 ms = timer.elapsed();
    if (result.outcome != SpreadsheetExport::Outcome::Written) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(result.errorText));
        return 1;
    }
    std::printf("%lld %ld %ld %d\n", static_cast<long long>(ms), before,
        ProcessMemory::statusKilobytes("VmHWM:"), rs->RecordCount());
    return 0;
}

int libraryOnce(const QString& path, const QString& out)
{
    // The same cells, read and converted beforehand: only the library's writing is timed.
    std::vector<Cell> cells;
    int columns = 0;
    int rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM tblMember"));
        columns = q.record().count();
        for (int c = 0; c < columns; ++c)
            cells.push_back({Cell::Text, 0, q.record().fieldName(c).toUtf8()});
        while (q.next()) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                const QVariant v = q.value(c);
                const QString name = q.record().fieldName(c);
                if (v.isNull())
                    cells.push_back({});
                else if (name.endsWith(QStringLiteral("日期")))
                    cells.push_back({Cell::Text, 0,
                        QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                            .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                            .toUtf8()});
                else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
                    cells.push_back({Cell::Number, v.toDouble(), {}});
                else
                    cells.push_back({Cell::Text, 0, v.toString().toUtf8()});
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("read"));

    const long before = ProcessMemory::statusKilobytes("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(out).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    std::size_t i = 0;
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c < columns; ++c, ++i) {
            const Cell& cell = cells[i];
            if (cell.kind == Cell::Number)
                worksheet_write_number(sheet, r, c, cell.number, nullptr);
            else if (cell.kind == Cell::Text)
                worksheet_write_string(sheet, r, c, cell.text.constData(), nullptr);
        }
    }
    const lxw_error closed = workbook_close(workbook);
    const qint64 ms = timer.elapsed();
    if (closed != LXW_NO_ERROR) {
        std::fprintf(stderr, "library failed: %s\n", lxw_strerror(closed));
        return 1;
    }
    std::printf("%lld %ld %ld %d\n", static_cast<long long>(ms), before,
        ProcessMemory::statusKilobytes("VmHWM:"), rows);
    return 0;
}

struct Run
{
    qint64 ms = -1;
    long before = 0;
    long peak = 0;
    qint64 bytes = 0;
};

Run measure(const QString& mode, const QString& path, const QString& out, int runs)
{
    Run best;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {mode, path, out});
        child.waitForFinished(-1);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitCode() != 0 || fields.size() < 3) {
            std::fprintf(stderr, "%s failed\n", qPrintable(mode));
            return best;
        }
        const qint64 ms = fields[0].toLongLong();
        if (best.ms < 0 || ms < best.ms)
            best = {ms, fields[1].toLong(), fields[2].toLong(), QFileInfo(out).size()};
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--export"))
        return exportOnce(args.value(2), args.value(3));
    if (args.value(1) == QLatin1String("--library"))
        return libraryOnce(args.value(2), args.value(3));

    const QString path = args.value(1, QStringLiteral("residents-export.db"));
    const int residents = args.value(2, QStringLiteral("100000")).toInt();
    const int runs = qMax(1, args.value(3, QStringLiteral("3")).toInt());
    if (!QFileInfo::exists(path)) {
        std::printf("writing %d residents to %s ...\n", residents, qPrintable(path));
        if (!generate(path, residents))
            return 1;
    }
    QTemporaryDir dir;
    const Run library
        = measure(QStringLiteral("--library"), path, dir.filePath(QStringLiteral("library.xlsx")), runs);
    const Run ours
        = measure(QStringLiteral("--export"), path, dir.filePath(QStringLiteral("export.xlsx")), runs);
    if (library.ms < 0 || ours.ms < 0)
        return 1;
    std::printf(
        "%-26s %8s %16s %20s %10s\n", "", "best ms", "RSS before KiB", "peak while writing", "file KiB");
    std::printf("%-26s %8lld %16ld %20ld %10lld\n", "libxlsxwriter alone", static_cast<long long>(library.ms),
        library.before, library.peak, static_cast<long long>(library.bytes / 1024));
    std::printf("%-26s %8lld %16ld %20ld %10lld\n", "ExportRecordsetToExcel", static_cast<long long>(ours.ms),
        ours.before, ours.peak, static_cast<long long>(ours.bytes / 1024));
    std::printf("export / library: %.2fx (goal: within 1.5x)\n",
        double(ours.ms) / double(qMax<qint64>(1, library.ms)));
    return 0;
}
