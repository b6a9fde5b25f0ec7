// One workstation recording a shared meter's month through the split's own code, for the test of
// two workstations recording the same split at once. Prints "recorded" or "already". It starts
// when the file named last appears, so that both workstations set off together.
#include <DbError.h>
#include <SharedMeters.h>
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
    // split_writer DATABASE METER yyyy-MM-dd GO
    if (args.size() != 5)
        return 2;
    const QString path = args[1];
    clsCurrentDb::setLocator([path] { return path; });
    clsCurrentDb::setWorker(QStringLiteral("抄表员"), QStringLiteral("工作站"));
    clsCurrentDb& db = clsCurrentDb::shared();
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(args[4])) {
        if (waited.elapsed() > 60000)
            return 3;
        QThread::usleep(200);
    }
    try {
        const std::optional<SharedMeters::Meter> meter = SharedMeters::find(db, args[2]);
        if (!meter)
            return 4;
        const SharedMeters::Recorded r = SharedMeters::record(
            db, *meter, QDate::fromString(args[3], Qt::ISODate), QStringLiteral("抄表员"));
        std::printf("%s",
            r.outcome == SharedMeters::Outcome::Recorded           ? "recorded"
                : r.outcome == SharedMeters::Outcome::AlreadySplit ? "already"
                                                                   : "refused");
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.details().toUtf8().constData());
        return 1;
    }
    clsCurrentDb::releaseShared();
    return 0;
}
