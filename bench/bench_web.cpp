// Residents reading their pages on the residents' web service, on an estate of a million charges:
// RESIDENTS households (default 200) at once, each signed in with its own code, each reading its
// pages in turn (what it owes, its charges, its payments, its latest receipt as PDF) with a pause
// between pages, for SECONDS seconds. The service is the real program (estate-office-web), on the
// same machine, started on the file; every answer's time is taken from the request sent to the
// last byte received.
//
//   bench_web [FILE] [SECONDS] [RESIDENTS] [PAUSE_MS] [OFFICE_MS]
//
// FILE is made when it does not exist yet, as bench_money makes its estate (2,000 households,
// 1,000,000 charges, payments), and RESIDENTS households get codes, kept beside it in FILE.codes.
// PAUSE_MS (default 5000: a page read on a telephone) is the mean pause between a resident's pages, drawn
// between half and one and a half of it; 0 makes every resident ask again the moment an answer comes.
// Meanwhile the office takes a payment every OFFICE_MS (default 5000; 0: none) from one of those households,
// as the payment window takes it, so that every page kept by the service is read anew after it. Sign-ins
// arrive a quarter of a second apart.
#include "LargeEstate.h"

#include <AccessCode.h>
#include <Allocation.h>
#include <ChargeLedger.h>
#include <DbError.h>
#include <HouseholdNames.h>
#include <Payments.h>
#include <clsCurrentDb.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <httplib.h>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Resident
{
    qint64 member = 0;
    QString building;
    QString room;
    QString code;
};

// Codes for `count` households spread over the estate, made once and kept beside the file.
std::vector<Resident> residents(const QString& path, int count)
{
    std::vector<Resident> out;
    QFile kept(path + QStringLiteral(".codes"));
    if (kept.open(QIODevice::ReadOnly)) {
        QTextStream in(&kept);
        while (!in.atEnd()) {
            const QStringList f = in.readLine().split(QLatin1Char('\t'));
            if (f.size() == 4)
                out.push_back({f[0].toLongLong(), f[1], f[2], f[3]});
        }
        kept.close();
        if (int(out.size()) >= count) {
            out.resize(std::size_t(count));
            return out;
        }
        out.clear();
    }
    std::printf("giving %d households codes (each hashed as a password is) ...\n", count);
    std::fflush(stdout);
    clsCurrentDb::setLocator([path] { return path; });
    clsCurrentDb& db = clsCurrentDb::shared();
    const QHash<qint64, HouseholdNames::Names> names = HouseholdNames::read(db);
    std::vector<qint64> members(names.keyBegin(), names.keyEnd());
    std::sort(members.begin(), members.end());
    const std::size_t step = std::max<std::size_t>(1, members.size() / std::size_t(count));
    for (std::size_t i = 0; i < members.size() && int(out.size()) < count; i += step) {
        const HouseholdNames::Names n = names.value(members[i]);
        const QString code
            = AccessCode::renew(db, members[i], QStringLiteral("bench"), QDateTime::currentDateTime());
        out.push_back({members[i], n.building, n.room, code});
    }
    clsCurrentDb::releaseShared();
    if (kept.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTextStream outText(&kept);
        for (const Resident& r : out)
            outText << r.member << '\t' << r.building << '\t' << r.room << '\t' << r.code << '\n';
    }
    return out;
}

struct Timings
{
    std::mutex lock;
    std::map<QString, std::vector<double>> byKind; // milliseconds
    std::atomic<int> failures {0};

    void add(const QString& kind, double ms)
    {
        const std::lock_guard<std::mutex> guard(lock);
        byKind[kind].push_back(ms);
    }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, std::size_t(p / 100.0 * double(v.size() - 1) + 0.5));
    return v[i];
}

void report(const char* title, const std::map<QString, std::vector<double>>& byKind)
{
    std::printf("\n%s\n%-22s %8s %8s %8s %8s %8s\n", title, "answer", "count", "p50 ms", "p90 ms", "p99 ms",
        "max ms");
    std::vector<double> all;
    for (const auto& [kind, v] : byKind) {
        all.insert(all.end(), v.begin(), v.end());
        std::printf("%-22s %8zu %8.1f %8.1f %8.1f %8.1f\n", qPrintable(kind), v.size(), percentile(v, 50),
            percentile(v, 90), percentile(v, 99), v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()));
    }
    if (byKind.size() > 1) {
        std::printf("%-22s %8zu %8.1f %8.1f %8.1f %8.1f\n", "all", all.size(), percentile(all, 50),
            percentile(all, 90), percentile(all, 99),
            all.empty() ? 0.0 : *std::max_element(all.begin(), all.end()));
    }
}

// The server's processor time (user and system) and resident peak, from /proc.
QString serverUse(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    QString out;
    if (stat.open(QIODevice::ReadOnly)) {
        const QStringList f
            = QString::fromLatin1(stat.readAll()).section(QLatin1Char(')'), 1).split(QLatin1Char(' '));
        const double ticks = double(sysconf(_SC_CLK_TCK));
        out += QStringLiteral("processor %1 s")
                   .arg((f.value(12).toDouble() + f.value(13).toDouble()) / ticks, 0, 'f', 1);
    }
    if (status.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromLatin1(status.readAll()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("VmHWM:")))
                out += QStringLiteral(", peak memory ") + line.mid(6).trimmed();
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString path = args.value(1, QDir::temp().filePath(QStringLiteral("large-estate-web.db")));
    const int seconds = qMax(1, args.value(2, QStringLiteral("60")).toInt());
    const int count = qMax(1, args.value(3, QStringLiteral("200")).toInt());
    const int pause = qMax(0, args.value(4, QStringLiteral("5000")).toInt());
    const int office = qMax(0, args.value(5, QStringLiteral("5000")).toInt());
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
    std::vector<Resident> people;
    try {
        people = residents(path, count);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.userMessage()));
        return 1;
    }

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(
        QStringLiteral(WEB_PROGRAM), {path, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    if (!server.waitForReadyRead(60000)) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    const QString started = QString::fromUtf8(server.readLine());
    const int port = QRegularExpression(QStringLiteral(":(\\d+)/")).match(started).captured(1).toInt();
    std::printf("%d residents, %d s, pause %d ms on average, a payment every %d ms, service on port %d\n",
        count, seconds, pause, office, port);
    std::fflush(stdout);

    // Signing in: the residents arrive one after another, a quarter of a second apart.
    Timings signIns;
    std::vector<std::string> cookies(people.size());
    std::vector<std::string> receipts(people.size());
    {
        std::vector<std::thread> arriving;
        for (std::size_t i = 0; i < people.size(); ++i) {
            arriving.emplace_back([&, i] {
                const Resident& r = people[i];
                httplib::Client c("127.0.0.1", port);
                c.set_read_timeout(120, 0);
                QElapsedTimer t;
                t.start();
                const auto a = c.Post("/login",
                    httplib::Params {{"building", r.building.toStdString()}, {"room", r.room.toStdString()},
                        {"code", r.code.toStdString()}});
                signIns.add(QStringLiteral("sign-in"), double(t.nsecsElapsed()) / 1e6);
                if (!a || a->status != 303) {
                    ++signIns.failures;
                    return;
                }
                const std::string set = a->get_header_value("Set-Cookie");
                cookies[i] = set.substr(0, set.find(';'));
                const auto list = c.Get("/payments", httplib::Headers {{"Cookie", cookies[i]}});
                if (list) {
                    const QRegularExpressionMatch m
                        = QRegularExpression(QStringLiteral("href=\"(receipts/[^\"]+\\.pdf)\""))
                              .match(QString::fromStdString(list->body));
                    if (m.hasMatch())
                        receipts[i] = "/" + m.captured(1).toStdString();
                }
            });
            QThread::msleep(250);
        }
        for (std::thread& t : arriving)
            t.join();
    }

    // Reading: every resident at once, page after page.
    Timings reads;
    std::atomic<bool> go {false};
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < people.size(); ++i) {
        readers.emplace_back([&, i] {
            if (cookies[i].empty())
                return;
            httplib::Client c("127.0.0.1", port);
            c.set_read_timeout(120, 0);
            c.set_keep_alive(true);
            const httplib::Headers headers {{"Cookie", cookies[i]}};
            std::vector<std::pair<QString, std::string>> pages {{QStringLiteral("owed"), "/"},
                {QStringLiteral("charges"), "/charges"}, {QStringLiteral("payments"), "/payments"}};
            if (!receipts[i].empty())
                pages.push_back({QStringLiteral("receipt PDF"), receipts[i]});
            QRandomGenerator random(quint32(i + 1));
            while (!go)
                QThread::msleep(1);
            QElapsedTimer run;
            run.start();
            // Each starts at a page of its own, as people do not all read the same page at once.
            std::size_t next = i % pages.size();
            if (pause > 0)
                QThread::msleep(random.bounded(pause));
            while (run.elapsed() < qint64(seconds) * 1000) {
                const auto& [kind, page] = pages[next];
                next = (next + 1) % pages.size();
                QElapsedTimer t;
                t.start();
                const auto a = c.Get(page.c_str(), headers);
                reads.add(kind, double(t.nsecsElapsed()) / 1e6);
                if (!a || a->status != 200)
                    ++reads.failures;
                if (pause > 0)
                    QThread::msleep(pause / 2 + random.bounded(pause + 1));
            }
        });
    }
    // The office at its desk: a payment now and then, through a gateway of its own on the file.
    std::atomic<bool> done {false};
    std::atomic<int> taken {0};
    std::thread desk([&] {
        if (office == 0)
            return;
        clsCurrentDb db(QStringLiteral("bench-office"));
        std::size_t next = 0;
        while (!done) {
            QThread::msleep(office);
            if (done)
                break;
            try {
                Payments::Request r;
                r.member = people[next++ % people.size()].member;
                r.owedSeen = Allocation::owed(ChargeLedger::openOf(db, r.member));
                r.amount = qMin<qint64>(100, r.owedSeen);
                r.paidOn = QDate::currentDate();
                r.method = QStringLiteral("现金");
                r.collector = QStringLiteral("bench");
                r.now = QDateTime::currentDateTime();
                if (r.amount > 0 && Payments::record(db, r).outcome == Payments::Outcome::Recorded)
                    ++taken;
            } catch (const DbError& e) {
                std::fprintf(stderr, "office: %s\n", qPrintable(e.userMessage()));
            }
        }
    });
    const QString before = serverUse(server.processId());
    go = true;
    for (std::thread& t : readers)
        t.join();
    done = true;
    desk.join();
    const QString after = serverUse(server.processId());

    report("signing in (one after another, 250 ms apart; each code checked against its Argon2id hash)",
        signIns.byKind);
    std::printf("refused sign-ins: %d\n", signIns.failures.load());
    report("reading pages", reads.byKind);
    qint64 total = 0;
    for (const auto& [kind, v] : reads.byKind)
        total += qint64(v.size());
    std::printf("answers that were not 200: %d of %lld (%.1f a second)\n", reads.failures.load(),
        static_cast<long long>(total), double(total) / seconds);
    std::printf("payments taken by the office meanwhile: %d\n", taken.load());
    std::printf("service before reading: %s\nservice after: %s\n", qPrintable(before), qPrintable(after));
    server.terminate();
    server.waitForFinished(30000);
    return reads.failures.load() == 0 && signIns.failures.load() == 0 ? 0 : 1;
}
