// How long the arrears of a large estate take beside the engine reading the same charges, and how
// long a building's bills take as one PDF.
//
//   bench_money [FILE] [ROUNDS]
//
// FILE is made when it does not exist yet: 2,000 households in buildings of 200, four charges a
// month each for 125 months (1,000,000 charges), and payments as an office takes them (every month
// paid the month after, up to three months before the last; one household in ten stopped paying a
// year before that). Each measurement runs ROUNDS times (default 3); the best round counts.
#include "LargeEstate.h"
#include "ProcessMemory.h"

#include <Arrears.h>
#include <BillNotices.h>
#include <Connection.h>
#include <Cursor.h>
#include <DbError.h>
#include <NoticeDocuments.h>
#include <Payments.h>
#include <clsCurrentDb.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

qint64 cpuMilliseconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

struct Best
{
    qint64 clock = -1;
    qint64 cpu = -1;
};

Best measure(int rounds, const std::function<void()>& work)
{
    Best best;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const qint64 cpu = cpuMilliseconds();
        work();
        const qint64 elapsed = timer.elapsed();
        const qint64 used = cpuMilliseconds() - cpu;
        if (best.clock < 0 || elapsed < best.clock)
            best.clock = elapsed;
        if (best.cpu < 0 || used < best.cpu)
            best.cpu = used;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString path = args.value(1, QDir::temp().filePath(QStringLiteral("large-estate-money.db")));
    const int rounds = qMax(1, args.value(2, QStringLiteral("3")).toInt());
    if (!QFileInfo::exists(path)) {
        std::printf("making %s ...\n", qPrintable(path));
        std::fflush(stdout);
        QString error;
        LargeEstate::Layout layout;
        layout.households = 2000;
        layout.perBuilding = 200;
        layout.payments = true;
        if (!LargeEstate::generate(path, 1000000, layout, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    clsCurrentDb::setLocator([path] { return path; });
    clsCurrentDb& db = clsCurrentDb::shared();
    try {
        qint64 rows = 0;
        const Best read = measure(rounds, [&] {
            // The engine alone: every column of every charge of viewqry, each value taken.
            Connection& c = db.connection();
            const auto q = c.openCursor(QStringLiteral("SELECT * FROM viewqry"), {});
            rows = 0;
            const int columns = q->columnCount();
            while (q->next()) {
                for (int i = 0; i < columns; ++i)
                    q->value(i);
                ++rows;
            }
        });
        Arrears::List list;
        const Best arrears = measure(rounds, [&] { list = *Arrears::compute(db, {}, QDate(2030, 6, 1)); });

        const QDate month = [&] {
            const QVariant last = db.connection().value(QStringLiteral("SELECT max(isDate) FROM tblAccount"), {});
            return QDate::fromString(last.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        }();
        const QString pdf = QDir::temp().filePath(QStringLiteral("bench-bills.pdf"));
        int pages = 0;
        qint64 bytes = 0;
        const Best bills = measure(rounds, [&] {
            const QVector<BillNotices::Notice> notices
                = *BillNotices::build(db, month, QStringLiteral("1号楼"));
            const BillDocument document(notices, Payments::estateName(db), month);
            QString error;
            if (!PageOutput::writePdf(document, pdf, &error))
                std::fprintf(stderr, "%s\n", qPrintable(error));
            pages = document.pageCount();
            bytes = QFileInfo(pdf).size();
        });
        std::printf("charges read: %lld, households owing: %lld, total owed: %lld cents\n",
            static_cast<long long>(rows), static_cast<long long>(list.households.size()),
            static_cast<long long>(list.total));
        std::printf("%-34s %10s %10s %8s\n", "measurement", "clock ms", "cpu ms", "ratio");
        std::printf("%-34s %10lld %10lld %8s\n", "read viewqry (engine alone)",
            static_cast<long long>(read.clock), static_cast<long long>(read.cpu), "");
        std::printf("%-34s %10lld %10lld %7.2fx\n", "arrears of every household",
            static_cast<long long>(arrears.clock), static_cast<long long>(arrears.cpu),
            double(arrears.cpu) / double(qMax<qint64>(1, read.cpu)));
        std::printf("%-34s %10lld %10lld   (%d pages, %lld KiB)\n", "bills of 1号楼 as one PDF",
            static_cast<long long>(bills.clock), static_cast<long long>(bills.cpu), pages,
            static_cast<long long>(bytes / 1024));
        std::printf("peak memory: %ld KiB\n", ProcessMemory::peakKilobytes());
        QFile::remove(pdf);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.details()));
        return 1;
    }
    clsCurrentDb::releaseShared();
    return 0;
}
