// One workstation of the fee-entry sharing test: records a water charge for the same resident
// month after month through the code the fee-entry window runs, as fast as it can, answering the
// month's question as told ("yes" replaces, "no" keeps). Prints the charges it wrote and the
// questions it was asked. It starts when the file named last appears, so that both workstations
// set off together.
#include <FeeEntry.h>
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
    if (args.size() != 6)
        return 2;
    const QString path = args[1];
    const int months = args[2].toInt();
    const bool replace = args[3] == QLatin1String("yes");
    clsCurrentDb::setLocator([path] { return path; });
    // Opened before the start, so that both begin with their first charge.
    FeeEntry::buildingId(QStringLiteral("1号楼"));
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(args[5])) {
        if (waited.elapsed() > 60000)
            return 3;
        QThread::usleep(200);
    }

    int recorded = 0;
    int asked = 0;
    try {
        for (int m = 0; m < months; ++m) {
            FeeEntry::Form form;
            form.building = QStringLiteral("1号楼");
            form.room = QStringLiteral("101");
            form.item = QStringLiteral("水费");
            form.byCount = true;
            form.countText = QString::number(100 + m);
            form.date = QDate(2007, 1, 1).addMonths(m).addDays(m % 28);
            form.collector = args[4];
            const FeeEntry::Checked checked = FeeEntry::check(form);
            if (checked.problem != FeeEntry::Problem::None) {
                std::fprintf(stderr, "%s\n", FeeEntry::message(checked.problem).toUtf8().constData());
                return 1;
            }
            if (FeeEntry::record(checked.charge,
                    [&] {
                        ++asked;
                        return replace;
                    })
                == FeeEntry::Outcome::Recorded)
                ++recorded;
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.userMessage().toUtf8().constData());
        return 1;
    }
    clsCurrentDb::releaseShared();
    std::printf("%d %d", recorded, asked);
    return 0;
}
