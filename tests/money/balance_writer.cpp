// One workstation of the balance test: for one household, either takes prepayments (the whole
// amount into its balance) or records a cleaning charge month after month (each settled from the
// balance at once), through the code the windows run, as fast as it can. Prints how many it did.
// It starts when the file named last appears, so that both workstations set off together.
#include <Allocation.h>
#include <ChargeLedger.h>
#include <DbError.h>
#include <FeeEntry.h>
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
    // balance_writer DATABASE prepay|charges MEMBER COUNT GO
    if (args.size() != 6)
        return 2;
    const QString path = args[1];
    const bool prepay = args[2] == QLatin1String("prepay");
    const qint64 member = args[3].toLongLong();
    const int count = args[4].toInt();
    clsCurrentDb::setLocator([path] { return path; });
    clsCurrentDb::setWorker(prepay ? QStringLiteral("收款员") : QStringLiteral("抄表员"), QStringLiteral("工作站"));
    clsCurrentDb& db = clsCurrentDb::shared();
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(args[5])) {
        if (waited.elapsed() > 60000)
            return 3;
        QThread::usleep(200);
    }
    int done = 0;
    try {
        for (int n = 0; n < count; ++n) {
            if (prepay) {
                Payments::Request request;
                request.member = member;
                request.amount = 700;
                request.prepayOnly = true;
                request.owedSeen = Allocation::owed(ChargeLedger::openOf(db, member));
                request.paidOn = QDate(2026, 5, 20);
                request.method = QStringLiteral("现金");
                request.now = QDateTime(QDate(2026, 5, 20), QTime(10, 0, 0));
                const Payments::Result result = Payments::record(db, request);
                // Charges recorded meanwhile change what is owed: the clerk looks again.
                if (result.outcome == Payments::Outcome::Changed) {
                    --n;
                    continue;
                }
                if (result.outcome != Payments::Outcome::Recorded) {
                    std::fprintf(stderr, "%s\n", Payments::message(result.outcome).toUtf8().constData());
                    return 1;
                }
            } else {
                FeeEntry::Charge charge;
                charge.memberId = member;
                charge.subjectId = 2;
                charge.count = -1;
                charge.date = QDate(2030, 1, 5).addMonths(n);
                charge.collector = QStringLiteral("抄表员");
                if (FeeEntry::record(charge, [] { return false; }) != FeeEntry::Outcome::Recorded)
                    return 1;
            }
            ++done;
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.details().toUtf8().constData());
        return 1;
    }
    clsCurrentDb::releaseShared();
    std::printf("%d", done);
    return 0;
}
