// How long the bill statements of a whole large estate take, beside reading the same rows of
// viewqry alone, and the peak memory of each.
//
//   bench_statements [FILE] [CHARGES] [ROUNDS]
//
// FILE is made with CHARGES charges (default 1,000,000) when it does not exist yet. Each
// measurement runs ROUNDS times (default 3), every time in a fresh process of its own, so that
// each peak is its own; the best time of the rounds is reported.
#include "LargeEstate.h"
#include "ProcessMemory.h"

#include <BillStatements.h>
#include <DbError.h>
#include <FeeFilter.h>
#include <Recordset.h>
#include <clsCurrentDb.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <ctime>

namespace {

// Processor time of this process: on a machine shared with other work it varies much less than
// the time on the clock.
qint64 cpuMilliseconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// One measurement in this process; prints "milliseconds cpu-milliseconds peak-KiB rows size".
int measureOne(const QString& path, const QString& what)
{
    clsCurrentDb::setLocator([path] { return path; });
    clsCurrentDb& db = clsCurrentDb::shared();
    const FilterCondition all;
    QElapsedTimer timer;
    qint64 rows = 0;
    qint64 size = 0;
    qint64 cpu = 0;
    try {
        timer.start();
        cpu = cpuMilliseconds();
        if (what == QLatin1String("read")) {
            // What the fee query's grid and the statement both start from.
            RecordsetPtr rs = db.OpenRecordset(all.statement(), all.parameters());
            rows = rs->RecordCount();
        } else if (what == QLatin1String("text")) {
            // The window: the whole statement as one text for its text box.
            const QString text = BuildBillStatements(db, all);
            size = text.size();
        } else {
            // The tool: UTF-8 pieces written out as they come.
            QFile out(QStringLiteral("/dev/null"));
            if (!out.open(QIODevice::WriteOnly))
                return 1;
            WriteBillStatements(db, all, [&out, &size](const QString& piece) {
                const QByteArray bytes = piece.toUtf8();
                size += bytes.size();
                out.write(bytes);
            });
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.userMessage()));
        return 1;
    }
    const qint64 elapsed = timer.elapsed();
    cpu = cpuMilliseconds() - cpu;
    std::printf("%lld %lld %ld %lld %lld\n", static_cast<long long>(elapsed), static_cast<long long>(cpu),
        ProcessMemory::peakKilobytes(), static_cast<long long>(rows), static_cast<long long>(size));
    return 0;
}

struct Result
{
    qint64 ms = -1;
    qint64 cpu = -1;
    long peak = -1;
    qint64 rows = 0;
    qint64 size = 0;
};

Result measure(const QString& path, const QString& what, int rounds)
{
    Result best;
    for (int i = 0; i < rounds; ++i) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), what, path});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            return {};
        const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
        if (parts.size() != 5)
            return {};
        const qint64 ms = parts[0].toLongLong();
        const qint64 cpu = parts[1].toLongLong();
        if (best.ms < 0 || ms < best.ms)
            best.ms = ms;
        if (best.cpu < 0 || cpu < best.cpu)
            best.cpu = cpu;
        best.peak = qMax(best.peak, parts[2].toLong());
        best.rows = parts[3].toLongLong();
        best.size = parts[4].toLongLong();
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--one"))
        return measureOne(args.value(3), args.value(2));

    const QString path = args.value(1, QStringLiteral("large-estate.db"));
    const int charges = args.value(2, QStringLiteral("1000000")).toInt();
    const int rounds = qMax(1, args.value(3, QStringLiteral("3")).toInt());
    if (!QFileInfo::exists(path)) {
        std::printf("writing %d charges to %s ...\n", charges, qPrintable(path));
        QString error;
        if (!LargeEstate::generate(path, charges, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("database file %lld KiB, best of %d rounds\n",
        static_cast<long long>(QFileInfo(path).size() / 1024), rounds);

    const Result read = measure(path, QStringLiteral("read"), rounds);
    const Result text = measure(path, QStringLiteral("text"), rounds);
    const Result stream = measure(path, QStringLiteral("stream"), rounds);
    if (read.ms < 0 || text.ms < 0 || stream.ms < 0) {
        std::fprintf(stderr, "a measurement failed\n");
        return 1;
    }
    const double base = qMax<qint64>(read.ms, 1);
    const double cpuBase = qMax<qint64>(read.cpu, 1);
    std::printf("%-36s %22s %9s %15s %14s\n", "", "", "clock", "processor", "peak memory");
    const auto line = [&](const char* what, qint64 count, const char* unit, const Result& r, bool ratio) {
        if (ratio)
            std::printf("%-36s %10lld %-11s %6lld ms %6lld ms %4.2fx/%4.2fx %8ld KiB\n", what,
                static_cast<long long>(count), unit, static_cast<long long>(r.ms),
                static_cast<long long>(r.cpu), r.ms / base, r.cpu / cpuBase, r.peak);
        else
            std::printf("%-36s %10lld %-11s %6lld ms %6lld ms %11s %8ld KiB\n", what,
                static_cast<long long>(count), unit, static_cast<long long>(r.ms),
                static_cast<long long>(r.cpu), "", r.peak);
    };
    line("read viewqry alone (record set)", read.rows, "rows", read, false);
    line("statements as one text (window)", text.size, "characters", text, true);
    line("statements streamed as UTF-8 (tool)", stream.size, "bytes", stream, true);
    return 0;
}
