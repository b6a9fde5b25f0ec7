// Several workstations entering charges into one file at once, through the code the fee-entry
// window runs, and a writer killed at random moments.
//
//   bench_workstations load FILE COPIES ENTRIES
//       COPIES processes each record ENTRIES charges (each its own resident, a month apiece) on a
//       fresh FILE, all starting together; then every charge reported recorded is looked for.
//       Prints the entries, how many were lost (reported "更新成功", not in the file), doubled (a
//       month with two charges), false successes (reported "更新成功" with another reading stored),
//       written without "更新成功", failures shown to the user, entries given up after the full
//       wait, and the longest wait for one entry.
//   bench_workstations kill FILE ROUNDS
//       A writer records and overwrites charges without end and is killed after a random moment,
//       ROUNDS times; after each kill the file must pass its integrity check and hold at most one
//       charge per resident, item and month.
//
// The writer's own modes (run by the two above): writer FILE FIRST-MEMBER ENTRIES START-FILE and
// overwriter FILE.
#include <DbError.h>
#include <FeeEntry.h>
#include <clsCurrentDb.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

bool run(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        sqlite3_free(error);
        return false;
    }
    return true;
}

// A fresh database with one building of rooms, a resident in each and the water item.
bool makeEstate(const QString& path, int residents)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    QProcess create;
    create.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../estate-office-db"),
        {QStringLiteral("create"), path, QStringLiteral("--admin"), QStringLiteral("admin")});
    create.write("bench-password-1\nbench-password-1\n");
    create.closeWriteChannel();
    if (!create.waitForFinished(60000) || create.exitCode() != 0) {
        std::fprintf(stderr, "create failed: %s\n", create.readAllStandardError().constData());
        return false;
    }
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    bool ok = run(db, "BEGIN") && run(db, "INSERT INTO tblClass (ID, Name) VALUES (1, '按读数')")
        && run(db, "INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (1, '水费', 2.5, 1)")
        && run(db, "INSERT INTO tblCategory (ID, CategoryName) VALUES (1, '1号楼')");
    for (int r = 1; ok && r <= residents; ++r) {
        const QByteArray sql
            = QStringLiteral("INSERT INTO tblSubCategory (ID, CategoryID, SubCategoryName) VALUES "
                             "(%1, 1, '%1'); INSERT INTO tblMember (ID, 编号, 名字, SubCategoryID) "
                             "VALUES (%1, '%1', '住户%1', %1)")
                  .arg(r)
                  .toUtf8();
        ok = run(db, sql.constData());
    }
    ok = ok && run(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

FeeEntry::Form entry(int member, int month)
{
    FeeEntry::Form form;
    form.building = QStringLiteral("1号楼");
    form.room = QString::number(member);
    form.item = QStringLiteral("水费");
    form.byCount = true;
    form.countText = QString::number(100 + month);
    form.date = QDate(2000, 1, 15).addMonths(month);
    form.collector = QStringLiteral("压力测试");
    return form;
}

// One workstation: prints "member month outcome milliseconds" per entry; outcome is "ok" for
// "更新成功", "shown" for a message the window would show, "gave-up" for a lock waited out.
int writer(const QString& path, int member, int entries, const QString& startFile)
{
    clsCurrentDb::setLocator([path] { return path; });
    FeeEntry::buildingId(QStringLiteral("1号楼"));
    while (!QFileInfo::exists(startFile))
        QThread::usleep(200);
    for (int m = 0; m < entries; ++m) {
        QElapsedTimer took;
        took.start();
        const char* outcome = "ok";
        try {
            const FeeEntry::Checked checked = FeeEntry::check(entry(member, m));
            if (checked.problem != FeeEntry::Problem::None)
                outcome = "shown";
            else if (FeeEntry::record(checked.charge, [] { return true; }) != FeeEntry::Outcome::Recorded)
                outcome = "shown";
        } catch (const DbError& e) {
            outcome = e.kind() == DbError::Locked ? "gave-up" : "shown";
        }
        std::printf("%d %d %s %lld\n", member, m, outcome, static_cast<long long>(took.elapsed()));
    }
    clsCurrentDb::releaseShared();
    return 0;
}

// Records and re-records charges until it is killed.
int overwriter(const QString& path)
{
    clsCurrentDb::setLocator([path] { return path; });
    for (unsigned i = 0;; ++i) {
        try {
            const FeeEntry::Checked checked = FeeEntry::check(entry(1 + int(i % 4), int(i % 24)));
            if (checked.problem == FeeEntry::Problem::None)
                FeeEntry::record(checked.charge, [] { return true; });
        } catch (const DbError&) {
        }
    }
}

int load(const QString& path, int copies, int entries)
{
    if (!makeEstate(path, copies))
        return 1;
    const QString startFile = path + QStringLiteral(".start");
    QFile::remove(startFile);
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int c = 0; c < copies; ++c) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("writer"), path, QString::number(c + 1), QString::number(entries), startFile});
        writers.push_back(std::move(process));
    }
    QThread::msleep(500);
    QElapsedTimer all;
    all.start();
    QFile(startFile).open(QIODevice::WriteOnly);
    int recorded = 0, shown = 0, gaveUp = 0;
    long long longest = 0;
    QSet<QPair<int, int>> reported;
    for (auto& process : writers) {
        process->waitForFinished(-1);
        const QList<QByteArray> lines = process->readAllStandardOutput().split('\n');
        for (const QByteArray& line : lines) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 4)
                continue;
            longest = std::max(longest, f[3].toLongLong());
            if (f[2] == "ok") {
                ++recorded;
                reported.insert({f[0].toInt(), f[1].toInt()});
            } else if (f[2] == "gave-up") {
                ++gaveUp;
            } else {
                ++shown;
            }
        }
    }
    const qint64 elapsed = all.elapsed();
    QFile::remove(startFile);

    int lost = 0, doubled = 0, falseSuccesses = 0, unreported = 0, stored = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral(
            "SELECT MemberID, substr(isDate, 1, 7), count(*), max(isCount) FROM tblAccount GROUP BY 1, 2"));
        QSet<QPair<int, int>> found;
        while (q.next()) {
            const QDate month = QDate::fromString(q.value(1).toString() + QStringLiteral("-01"), Qt::ISODate);
            const int m = (month.year() - 2000) * 12 + month.month() - 1;
            found.insert({q.value(0).toInt(), m});
            stored += q.value(2).toInt();
            if (q.value(2).toInt() > 1)
                ++doubled;
            if (reported.contains({q.value(0).toInt(), m}) && q.value(3).toInt() != 100 + m)
                ++falseSuccesses;
        }
        for (const auto& key : reported) {
            if (!found.contains(key))
                ++lost;
        }
        for (const auto& key : found) {
            if (!reported.contains(key))
                ++unreported;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    std::printf("%d copies x %d entries: %d entries in %lld ms, %d recorded, %d stored\n", copies, entries,
        copies * entries, static_cast<long long>(elapsed), recorded, stored);
    std::printf("lost %d, doubled %d, false successes %d, written without 更新成功 %d, failures shown %d, "
                "gave up %d, longest wait for one entry %lld ms\n",
        lost, doubled, falseSuccesses, unreported, shown, gaveUp, longest);
    return lost || doubled || falseSuccesses ? 1 : 0;
}

int kill(const QString& path, int rounds)
{
    if (!makeEstate(path, 4))
        return 1;
    int damaged = 0, doubled = 0, written = 0;
    for (int round = 0; round < rounds; ++round) {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("overwriter"), path});
        process.waitForStarted();
        QThread::msleep(50 + QRandomGenerator::global()->bounded(400));
        process.kill();
        process.waitForFinished();
        {
            // The check opens the file as a workstation does, undoing the killed writer's
            // unfinished write first.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA integrity_check"));
            if (!q.next() || q.value(0).toString() != QLatin1String("ok"))
                ++damaged;
            q.exec(
                QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM tblAccount GROUP BY MemberID, SubjectID, "
                               "substr(isDate, 1, 7) HAVING count(*) > 1)"));
            if (q.next())
                doubled += q.value(0).toInt();
            q.exec(QStringLiteral("SELECT max(ID) FROM tblAccount"));
            if (q.next())
                written = q.value(0).toInt();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }
    std::printf("%d kills of a writer (%d charges written meanwhile): %d times the file failed its integrity "
                "check, %d months with two charges\n",
        rounds, written, damaged, doubled);
    return damaged || doubled ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 5 && a[1] == QLatin1String("load"))
        return load(a[2], a[3].toInt(), a[4].toInt());
    if (a.size() == 4 && a[1] == QLatin1String("kill"))
        return kill(a[2], a[3].toInt());
    if (a.size() == 6 && a[1] == QLatin1String("writer"))
        return writer(a[2], a[3].toInt(), a[4].toInt(), a[5]);
    if (a.size() == 3 && a[1] == QLatin1String("overwriter"))
        return overwriter(a[2]);
    std::fprintf(stderr, "usage: bench_workstations load FILE COPIES ENTRIES | kill FILE ROUNDS\n");
    return 2;
}
