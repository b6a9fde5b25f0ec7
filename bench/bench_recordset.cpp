// How long a grid's record set takes to load, and how much memory it holds, on a large estate.
//
//   bench_recordset [FILE] [CHARGES]
//
// FILE is made with CHARGES charges (default 1,000,000) when it does not exist yet.
#include "LargeEstate.h"
#include "ProcessMemory.h"

#include <Recordset.h>
#include <clsCurrentDb.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

// Loads the whole result of the statement into one record set through the shared database, then
// prints its row count, the load's wall-clock milliseconds and the process's peak KiB so far.
void measure(const char* what, const QString& statement)
{
    QElapsedTimer timer;
    timer.start();
    RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(statement);
    // Only OpenRecordset is timed; the sampling loop below falls outside it.
    const qint64 loaded = timer.elapsed();
    double sum = 0;
    // Sums column 0 of every 97th row (rows 0, 97, 194 and so on), so the loaded values are read;
    // an empty result prints 0.
    for (int i = 0; i < rs->RecordCount(); i += 97)
        sum += rs->valueAt(i, 0).toDouble();
    std::printf("%-28s %9d rows  %6lld ms  peak %7ld KiB  (check %.0f)\n", what, rs->RecordCount(),
        static_cast<long long>(loaded), ProcessMemory::peakKilobytes(), sum);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // With no arguments: large-estate.db in the current folder and 1,000,000 charges; a count that
    // is not a number becomes 0.
    const QString path = args.value(1, QStringLiteral("large-estate.db"));
    const int charges = args.value(2, QStringLiteral("1000000")).toInt();
    // An existing file is used as it stands, whatever its number of charges.
    if (!QFileInfo::exists(path)) {
        std::printf("writing %d charges to %s ...\n", charges, qPrintable(path));
        QString error;
        if (!LargeEstate::generate(path, charges, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    // A baseline taken before anything is loaded, to set beside the peaks that measure prints.
    std::printf("database file %lld KiB, before loading peak %ld KiB\n",
        static_cast<long long>(QFileInfo(path).size() / 1024), ProcessMemory::peakKilobytes());
    clsCurrentDb::setLocator([path] { return path; });
    // A DbError from either statement stops the program with status 1.
    try {
        measure("SELECT * FROM tblAccount", QStringLiteral("SELECT * FROM tblAccount"));
        measure("select * From viewqry", QStringLiteral("select * From viewqry"));
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.userMessage()));
        return 1;
    }
    return 0;
}
