// How long a building of 2,000 rooms takes to save in one go through the readings' save (fee
// entry's checks for every room and its write of every charge in one transaction), beside the
// same 2,000 charges inserted by the sqlite3 shell in one transaction; and what the trail of
// changes adds to that save and to taking payments, each measured on the same database with the
// trail's triggers and without them.
//
//   bench_readings [ROOMS] [ROUNDS]
//
// A new database in a temporary folder holds one building of ROOMS rooms (default 2,000), a
// resident each and six months of water readings. Each round saves the month on a fresh copy of
// it; the best round of ROUNDS (default 5) counts. The shell's script is the very rows the save
// wrote, read back from the database after the first round, so both write the same charges.
#include <DateText.h>
#include <Allocation.h>
#include <ChargeLedger.h>
#include <DbError.h>
#include <Payments.h>
#include <ReadingSheet.h>
#include <Schema.h>
#include <clsCurrentDb.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

namespace {

const QDate kMonth(2026, 12, 15);

// Milliseconds of processor time of this thread: the machine is shared, and the database file's
// check runs beside the work on a thread of its own.
qint64 threadMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool makeEstate(const QString& path, int rooms, QString* error)
{
    const QString name = QStringLiteral("readings-estate");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open() && Schema::create(db, error);
        QSqlQuery q(db);
        ok = ok && q.exec(QStringLiteral("BEGIN"))
            && q.exec(QStringLiteral("INSERT INTO tblClass (ID, Name) VALUES (1, '按读数')"))
            && q.exec(
                QStringLiteral("INSERT INTO tblSubject (ID, 科目, 单价, ClassID) VALUES (1, '水费', 2.5, 1)"))
            && q.exec(QStringLiteral("INSERT INTO tblCategory (ID, CategoryName) VALUES (1, '1号楼')"));
        QSqlQuery room(db);
        QSqlQuery member(db);
        QSqlQuery charge(db);
        ok = ok
            && room.prepare(QStringLiteral(
                "INSERT INTO tblSubCategory (ID, CategoryID, SubCategoryName) VALUES (?, 1, ?)"))
            && member.prepare(
                QStringLiteral("INSERT INTO tblMember (ID, 编号, 名字, SubCategoryID) VALUES (?, ?, ?, ?)"))
            && charge.prepare(
                QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, 收款人, 单价) "
                               "VALUES (?, 1, ?, ?, '李强', 2.5)"));
        for (int r = 1; ok && r <= rooms; ++r) {
            room.addBindValue(r);
            room.addBindValue(QString::number(100 * ((r - 1) / 20 + 1) + (r - 1) % 20 + 1));
            member.addBindValue(r);
            member.addBindValue(QStringLiteral("%1").arg(r, 6, 10, QLatin1Char('0')));
            member.addBindValue(QStringLiteral("住户%1").arg(r));
            member.addBindValue(r);
            ok = room.exec() && member.exec();
            for (int m = 0; ok && m < 6; ++m) {
                charge.addBindValue(r);
                charge.addBindValue(100 + r % 50 + m * (10 + r % 7));
                charge.addBindValue(DateText::toText(QDate(2026, 6 + m, 5)));
                ok = charge.exec();
            }
        }
        ok = ok && q.exec(QStringLiteral("COMMIT"));
        if (!ok && error->isEmpty())
            *error = db.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Saves the month of every room; returns the milliseconds of the save alone, -1 on failure, and
// those of reading the building's rows with their readings into *loadMs.
qint64 saveBuilding(const QString& path, int* recorded, qint64* loadMs)
{
    clsCurrentDb::releaseShared();
    clsCurrentDb::setLocator([path] { return path; });
    try {
        QElapsedTimer load;
        load.start();
        std::optional<ReadingSheet> sheet = ReadingSheet::forBuilding(
            *ReadingItem::find(QStringLiteral("水费")), kMonth, QStringLiteral("1号楼"));
        *loadMs = load.elapsed();
        // A usual month: each household uses what it used in the months before.
        for (int i = 0; i < sheet->size(); ++i) {
            const int r = i + 1;
            sheet->setEntry(i, QString::number(100 + r % 50 + 6 * (10 + r % 7)));
        }
        ReadingSheet::SaveOptions options;
        options.collector = QStringLiteral("李强");
        options.question = [](int) { return FeeEntry::Answer::Replace; };
        const qint64 started = threadMs();
        const ReadingSheet::Saved saved = sheet->save(options);
        const qint64 ms = threadMs() - started;
        *recorded = saved.recorded;
        clsCurrentDb::releaseShared();
        return saved.written() ? ms : -1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.details()));
        clsCurrentDb::releaseShared();
        return -1;
    }
}

// The same database without the trail: its triggers dropped, and no worker named, so that no
// transaction says who works either.
void dropTrail(const QString& path)
{
    const QString name = QStringLiteral("drop-trail");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        QStringList triggers;
        q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'trl%'"));
        while (q.next())
            triggers << q.value(0).toString();
        for (const QString& t : triggers)
            q.exec(QStringLiteral("DROP TRIGGER ") + t);
    }
    QSqlDatabase::removeDatabase(name);
}

// Takes a payment of one cent from each of the first `count` households, each in its own
// transaction as the payment window takes them; the milliseconds, -1 on failure.
qint64 takePayments(const QString& path, int count)
{
    clsCurrentDb::releaseShared();
    clsCurrentDb::setLocator([path] { return path; });
    try {
        clsCurrentDb& db = clsCurrentDb::shared();
        db.firstValue(QStringLiteral("SELECT 1"));
        const qint64 started = threadMs();
        for (int m = 1; m <= count; ++m) {
            Payments::Request r;
            r.member = m;
            r.amount = 1;
            r.owedSeen = Allocation::owed(ChargeLedger::openOf(db, m));
            r.paidOn = QDate(2026, 12, 15);
            r.method = QStringLiteral("现金");
            r.now = QDateTime(r.paidOn, QTime(10, 0));
            if (Payments::record(db, r).outcome != Payments::Outcome::Recorded)
                return -1;
        }
        const qint64 ms = threadMs() - started;
        clsCurrentDb::releaseShared();
        return ms;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.details()));
        clsCurrentDb::releaseShared();
        return -1;
    }
}

// The month's charges as the save wrote them, as one transaction of INSERT statements.
QByteArray shellScript(const QString& path)
{
    QByteArray script = "BEGIN IMMEDIATE;\n";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("script"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral(
            "SELECT MemberID, SubjectID, isCount, isDate, 收款人, 单价, NewMeter FROM tblAccount WHERE "
            "isDate >= '2026-12-01 00:00:00' ORDER BY ID"));
        while (q.next()) {
            script += QStringLiteral(
                "INSERT INTO tblAccount (MemberID, SubjectID, isCount, isDate, \"收款人\", \"单价\", "
                "NewMeter) VALUES (%1, %2, %3, '%4', '%5', %6, %7);\n")
                          .arg(q.value(0).toLongLong())
                          .arg(q.value(1).toLongLong())
                          .arg(q.value(2).toDouble())
                          .arg(q.value(3).toString(), q.value(4).toString())
                          .arg(q.value(5).toDouble())
                          .arg(q.value(6).toInt())
                          .toUtf8();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("script"));
    return script + "COMMIT;\n";
}

qint64 shellInsert(const QString& path, const QByteArray& script)
{
    QProcess shell;
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sqlite3"), {path});
    if (!shell.waitForStarted())
        return -1;
    shell.write(script);
    shell.closeWriteChannel();
    if (!shell.waitForFinished(120000) || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", shell.readAllStandardError().constData());
        return -1;
    }
    return timer.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rooms = args.size() > 1 ? args[1].toInt() : 2000;
    const int rounds = args.size() > 2 ? args[2].toInt() : 5;
    QTemporaryDir dir;
    const QString estate = dir.filePath(QStringLiteral("estate.db"));
    QString error;
    if (!makeEstate(estate, rooms, &error)) {
        std::fprintf(stderr, "cannot make the estate: %s\n", qPrintable(error));
        return 1;
    }

    const QString plainEstate = dir.filePath(QStringLiteral("plain.db"));
    QFile::copy(estate, plainEstate);
    dropTrail(plainEstate);
    const int payments = std::min(rooms, 300);

    const qint64 never = std::numeric_limits<qint64>::max();
    qint64 bestSave = never;
    qint64 bestPlainSave = never;
    qint64 bestLoad = never;
    qint64 bestShell = never;
    qint64 bestPay = never;
    qint64 bestPlainPay = never;
    QByteArray script;
    int recorded = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString saved = dir.filePath(QStringLiteral("save%1.db").arg(round));
        const QString plain = dir.filePath(QStringLiteral("plain%1.db").arg(round));
        const QString shell = dir.filePath(QStringLiteral("shell%1.db").arg(round));
        QFile::copy(estate, saved);
        QFile::copy(plainEstate, plain);
        QFile::copy(estate, shell);
        qint64 loadMs = 0;
        clsCurrentDb::setWorker(QStringLiteral("李强"), QStringLiteral("抄表机"));
        const qint64 ms = saveBuilding(saved, &recorded, &loadMs);
        if (ms < 0 || recorded != rooms) {
            std::fprintf(stderr, "the save failed (%d of %d recorded)\n", recorded, rooms);
            return 1;
        }
        const qint64 payMs = takePayments(saved, payments);
        clsCurrentDb::setWorker({}, {});
        qint64 plainLoad = 0;
        const qint64 plainMs = saveBuilding(plain, &recorded, &plainLoad);
        const qint64 plainPayMs = takePayments(plain, payments);
        if (plainMs < 0 || payMs < 0 || plainPayMs < 0)
            return 1;
        if (script.isEmpty())
            script = shellScript(saved);
        const qint64 shellMs = shellInsert(shell, script);
        if (shellMs < 0)
            return 1;
        bestSave = std::min(bestSave, ms);
        bestPlainSave = std::min(bestPlainSave, plainMs);
        bestLoad = std::min(bestLoad, loadMs);
        bestShell = std::min(bestShell, shellMs);
        bestPay = std::min(bestPay, payMs);
        bestPlainPay = std::min(bestPlainPay, plainPayMs);
        std::printf("round %d: rows read %lld ms, save %lld ms (without the trail %lld ms), sqlite3 shell %lld ms, "
                    "%d payments %lld ms (without the trail %lld ms)\n",
            round + 1, static_cast<long long>(loadMs), static_cast<long long>(ms), static_cast<long long>(plainMs),
            static_cast<long long>(shellMs), payments, static_cast<long long>(payMs),
            static_cast<long long>(plainPayMs));
        QFile::remove(saved);
        QFile::remove(plain);
        QFile::remove(shell);
    }
    std::printf(
        "%d rooms saved in one go: best %lld ms (goal: under 1000 ms); sqlite3 shell inserting the same "
        "rows: best %lld ms; ratio %.2f\n",
        rooms, static_cast<long long>(bestSave), static_cast<long long>(bestShell),
        bestShell > 0 ? double(bestSave) / double(bestShell) : 0.0);
    std::printf("the trail adds to the save: best %lld ms against %lld ms without it, %+.1f%% (goal: at most +10%%)\n",
        static_cast<long long>(bestSave), static_cast<long long>(bestPlainSave),
        100.0 * (double(bestSave) / double(bestPlainSave) - 1.0));
    std::printf("the trail adds to taking %d payments: best %lld ms against %lld ms without it, %+.1f%% (goal: at "
                "most +10%%)\n",
        payments, static_cast<long long>(bestPay), static_cast<long long>(bestPlainPay),
        100.0 * (double(bestPay) / double(bestPlainPay) - 1.0));
    std::printf("reading the building's rows with six months of readings each: best %lld ms\n",
        static_cast<long long>(bestLoad));
    return 0;
}
