// One workstation of the receipt-numbering test: takes payments of one cent for one resident,
// through the code the payment window runs, as fast as it can, and prints the receipt numbers it
// got. It starts when the file named last appears, so that both workstations set off together.
#include <Allocation.h>
#include <ChargeLedger.h>
#include <DbError.h>
#include <Payments.h>
#include <clsCurrentDb.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    const QString path = args[1];
    clsCurrentDb::setLocator([path] { return path; });
    clsCurrentDb& db = clsCurrentDb::shared();
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(args[4])) {
        if (waited.elapsed() > 60000)
            return 3;
        QThread::usleep(200);
    }
    QStringList numbers;
    try {
        for (int n = 0; n < args[3].toInt(); ++n) {
            Payments::Request request;
            request.member = args[2].toLongLong();
            request.amount = 1;
            request.owedSeen = Allocation::owed(ChargeLedger::openOf(db, request.member));
            request.paidOn = QDate(2026, 5, 20);
            request.method = QStringLiteral("现金");
            request.collector = QStringLiteral("工作站") + args[2];
            request.now = QDateTime(QDate(2026, 5, 20), QTime(10, 0, 0));
            const Payments::Result result = Payments::record(db, request);
            if (result.outcome != Payments::Outcome::Recorded) {
                std::fprintf(stderr, "%s\n", Payments::message(result.outcome).toUtf8().constData());
                return 1;
            }
            numbers << result.receiptNo;
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.details().toUtf8().constData());
        return 1;
    }
    clsCurrentDb::releaseShared();
    std::printf("%s", numbers.join(QLatin1Char(' ')).toUtf8().constData());
    return 0;
}
