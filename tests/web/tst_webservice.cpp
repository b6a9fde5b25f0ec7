/*
 * Runs the residents' web service on its own thread against a freshly seeded test database, then
 * checks it through real HTTP requests from the test's thread. Each test gets a new database, new
 * access codes and a new server from init(), and cleanup() tears them down in reverse. The service
 * reads its time from m_now, so tests move the clock instead of waiting, which is how sign-in
 * delays, locks and session limits are reached. Answers are copied into Answer, and the helpers
 * signIn, get and signedIn build the forms and cookies each test needs.
 */
#include <SmallEstate.h>

#include <AccessCode.h>
#include <Arrears.h>
#include <Connection.h>
#include <Cursor.h>
#include <FeeRules.h>
#include <ChargeLedger.h>
#include <FakeSeams.h>
#include <Numbers.h>
#include <PasswordHash.h>
#include <Payments.h>
#include <PdfReading.h>
#include <ReceiptDocument.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <WebService.h>
#include <clsCurrentDb.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>
#include <memory>
#include <thread>

namespace {

// The clock's starting point: m_now begins here in init, and payments and access codes are dated
// by it.
const QDateTime kStart(QDate(2026, 5, 20), QTime(10, 0, 0));

// Compared whole with the header of every kind of answer in everyAnswerIsGuarded, so any change to
// the service's policy must be made here too.
const char* const kPolicy = "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
                            "frame-ancestors 'none'; base-uri 'none'";
// The one sentence every refused sign-in shows, whether the building, the room or the code was
// wrong, so the page does not tell which one failed.
const QString kRefused = QStringLiteral("楼号、房间号或查询码不正确,请核对后重新输入。");

// One HTTP answer copied into Qt types; when the request itself failed, status stays 0 and every
// other field stays empty.
struct Answer
{
    int status = 0;
    QString body;
    QByteArray bytes;
    QString location;
    QString cookie; // the Set-Cookie line
    httplib::Headers headers;
};

Answer answerOf(const httplib::Result& r)
{
    Answer a;
    if (!r)
        return a;
    a.status = r->status;
    // The raw bytes are kept beside the decoded text because receipts are binary PDFs that would
    // not survive a trip through UTF-8.
    a.bytes = QByteArray(r->body.data(), int(r->body.size()));
    a.body = QString::fromUtf8(a.bytes);
    a.location = QString::fromStdString(r->get_header_value("Location"));
    a.cookie = QString::fromStdString(r->get_header_value("Set-Cookie"));
    a.headers = r->headers;
    return a;
}

// The session's token from a Set-Cookie line, as the browser sends it back.
std::string cookieFrom(const QString& setCookie)
{
    // Keeps only the text before the first ';', the "name=value" pair without its attributes; an
    // empty Set-Cookie line gives an empty token, so no Cookie header is sent later.
    return setCookie.section(QLatin1Char(';'), 0, 0).toStdString();
}

// The text of the paragraph that tells why a sign-in was refused.
QString refusal(const QString& body)
{
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("<p class=\"message\" role=\"alert\">([^<]*)</p>")).match(body);
    // Gives an empty string when the page has no alert paragraph, or when the paragraph's text
    // holds markup, because [^<]* cannot cross a tag.
    return m.captured(1);
}

// A cash payment of amount cents for member, dated kStart. owedSeen is the sum of the member's
// open charges at the moment this is called, so a request built after an earlier payment sees the
// smaller sum.
Payments::Request payment(qint64 member, qint64 amount)
{
    qint64 owed = 0;
    for (const ChargeDue& c : ChargeLedger::openOf(clsCurrentDb::shared(), member))
        owed += c.owed();
    Payments::Request r;
    r.member = member;
    r.amount = amount;
    r.owedSeen = owed;
    r.paidOn = kStart.date();
    r.method = QStringLiteral("现金");
    r.collector = QStringLiteral("张红");
    r.now = kStart;
    return r;
}

} // namespace

// The residents' web service answering real HTTP requests, on a small estate of known charges:
// 张三 (1号楼 101) and 李四 (1号楼 102) have codes, 王五 (2号楼 101) has none.
class tst_WebService : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    // Created anew in init for every test and made the shared database that clsCurrentDb::shared()
    // returns to both the test and the service.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<WebService> m_service;
    // Runs serve(); it must be joined in stop() before a new thread is assigned, since assigning
    // to a joinable std::thread ends the program.
    std::thread m_serving;
    // Read by the service through options.now on each call, so changing it moves the service's
    // clock immediately.
    QDateTime m_now;
    QString m_zhang;
    QString m_li;

    void start(const SignInGuard::Rules& rules = {})
    {
        WebService::Options options;
        options.port = 0;
        // Captures this, so the service sees later changes to m_now instead of a copy taken here.
        options.now = [this] { return m_now; };
        options.signIn = rules;
        m_service = std::make_unique<WebService>(options);
        // On failure QVERIFY returns from start before the serving thread exists.
        QVERIFY(m_service->bind());
        // serve() blocks this thread until stop() is called, which leaves the test's own thread
        // free to send requests.
        m_serving = std::thread([this] { m_service->serve(); });
    }
    void stop()
    {
        if (!m_service)
            return;
        // stop() must come first: join() waits for serve() to return.
        m_service->stop();
        m_serving.join();
        // Reset only after the join, once the serving thread no longer touches the service.
        m_service.reset();
    }

    httplib::Client client() const
    {
        // Port 0 was asked for, so the client connects to whatever port() reports after bind.
        httplib::Client c("127.0.0.1", m_service->port());
        c.set_read_timeout(60, 0);
        return c;
    }
    Answer signIn(const QString& building, const QString& room, const QString& code) const
    {
        httplib::Params form {
            {"building", building.toStdString()}, {"room", room.toStdString()}, {"code", code.toStdString()}};
        // The three fields are sent as a URL-encoded form, the way a browser submits the sign-in
        // page.
        return answerOf(client().Post("/login", form));
    }
    Answer get(const std::string& path, const std::string& cookie = {}) const
    {
        httplib::Headers headers;
        // The header is added only for a non-empty cookie, so rows meant to have no session send
        // no Cookie header at all.
        if (!cookie.empty())
            headers.emplace("Cookie", cookie);
        return answerOf(client().Get(path.c_str(), headers));
    }
    std::string signedIn(const QString& building, const QString& room, const QString& code)
    {
        const Answer a = signIn(building, room, code);
        // A refusal only warns: the empty token returned then makes later pages redirect to login,
        // and the test's own checks fail there.
        if (a.status != 303)
            qWarning("sign-in refused: %d %s", a.status, qPrintable(a.body));
        return cookieFrom(a.cookie);
    }

private slots:
    void init()
    {
        // The fakes go in before anything else, then the database is seeded, codes are issued for
        // members 1 and 2, and the server starts last so it never answers against a half-built
        // estate.
        m_fakes = Fakes::install();
        m_now = kStart;
        m_db = std::make_unique<TestDatabase>();
        m_db->useAsShared();
        seedSmallEstate(*m_db);
        clsCurrentDb& db = clsCurrentDb::shared();
        m_zhang = AccessCode::renew(db, 1, QStringLiteral("admin"), kStart);
        m_li = AccessCode::renew(db, 2, QStringLiteral("admin"), kStart);
        start();
    }
    void cleanup()
    {
        // The server is stopped before the shared database is released, so no request is still
        // being handled when the database goes away.
        stop();
        clsCurrentDb::releaseShared();
        m_db.reset();
    }

    void signInRightAndWrong_data()
    {
        QTest::addColumn<QString>("building");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("code"); // "zhang" and "li" stand for those households' codes
        QTest::addColumn<bool>("admitted");
        QTest::newRow("the household's code") << "1号楼"
                                              << "101"
                                              << "zhang" << true;
        // Checks that the service trims surrounding blanks from the building and room as well as
        // normalising the code.
        QTest::newRow("typed small, without dashes, with blanks") << " 1号楼 "
                                                                  << "101 "
                                                                  << "zhang-typed" << true;
        QTest::newRow("another household's code") << "1号楼"
                                                  << "101"
                                                  << "li" << false;
        QTest::newRow("a wrong code") << "1号楼"
                                      << "101"
                                      << "ACDE-FHJK-MNPR" << false;
        QTest::newRow("a code too short") << "1号楼"
                                          << "101"
                                          << "ACD" << false;
        QTest::newRow("no code") << "1号楼"
                                 << "101"
                                 << "" << false;
        QTest::newRow("a room nobody lives in") << "1号楼"
                                                << "999"
                                                << "zhang" << false;
        QTest::newRow("a building that is not there") << "9号楼"
                                                      << "101"
                                                      << "zhang" << false;
        QTest::newRow("a household without a code") << "2号楼"
                                                    << "101"
                                                    << "zhang" << false;
    }
    void signInRightAndWrong()
    {
        QFETCH(QString, building);
        QFETCH(QString, room);
        QFETCH(QString, code);
        QFETCH(bool, admitted);
        // The words "zhang" and "li" in the data are swapped for the codes issued in init.
        // "zhang-typed" turns a code shaped like ACDE-FHJK-MNPR into " acde fhjkmnpr": a leading
        // blank, lower case, no dashes and a blank after the fourth character.
        if (code == QLatin1String("zhang"))
            code = m_zhang;
        else if (code == QLatin1String("li"))
            code = m_li;
        else if (code == QLatin1String("zhang-typed"))
            code = QLatin1Char(' ') + m_zhang.toLower().remove(QLatin1Char('-')).insert(4, QLatin1Char(' '));

        const int checks = PasswordHash::verificationCount();
        const Answer a = signIn(building, room, code);
        // Every attempt costs one check of a code against a hash, whatever was wrong: an unknown
        // room is refused in the time a wrong code takes.
        QCOMPARE(PasswordHash::verificationCount() - checks, 1);
        // A refusal is not an error status: it is 200 with the sign-in page showing kRefused, and
        // no cookie is set.
        if (!admitted) {
            QCOMPARE(a.status, 200);
            QCOMPARE(refusal(a.body), kRefused);
            QVERIFY(a.cookie.isEmpty());
            return;
        }
        QCOMPARE(a.status, 303);
        // A successful sign-in redirects with 303 to the owed page, relative to /login.
        QCOMPARE(a.location, QStringLiteral("./"));
        for (const QString& part :
            {QStringLiteral("HttpOnly"), QStringLiteral("SameSite=Strict"), QStringLiteral("Path=/")})
            QVERIFY2(a.cookie.contains(part), qPrintable(a.cookie));
        QVERIFY(!a.cookie.contains(QLatin1String("Secure")));
        const Answer owed = get("/", cookieFrom(a.cookie));
        QCOMPARE(owed.status, 200);
        QVERIFY(owed.body.contains(QStringLiteral("1号楼 101 室 张三")));
    }

    void pagesNeedASession_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<QString>("location");
        // Each path is tried twice, once with no cookie and once with a token the service never
        // issued; both must be treated alike.
        for (const QString& cookie : {QString(), QStringLiteral("estate_session=made-up")}) {
            const QString how
                = cookie.isEmpty() ? QStringLiteral("no session") : QStringLiteral("made-up session");
            QTest::addRow("owed, %s", qPrintable(how)) << "/" << cookie << "login";
            QTest::addRow("charges, %s", qPrintable(how)) << "/charges" << cookie << "login";
            QTest::addRow("payments, %s", qPrintable(how)) << "/payments" << cookie << "login";
            // The receipt lives one level down, under /receipts/, so its relative redirect climbs
            // back up one level to reach login.
            QTest::addRow("receipt, %s", qPrintable(how))
                << "/receipts/2026-000001.pdf" << cookie << "../login";
        }
    }
    void pagesNeedASession()
    {
        QFETCH(QString, path);
        QFETCH(QString, cookie);
        QFETCH(QString, location);
        // A payment is recorded first so the receipt at this number really exists, and the
        // redirect is due to the missing session alone.
        QCOMPARE(Payments::record(clsCurrentDb::shared(), payment(1, 1000)).receiptNo,
            QStringLiteral("2026-000001"));
        const Answer a = get(path.toStdString(), cookie.toStdString());
        QCOMPARE(a.status, 303);
        QCOMPARE(a.location, location);
        QVERIFY(!a.body.contains(QStringLiteral("张三")));
    }

    // A receipt is fetched by its number: another household's number is answered exactly as a
    // number nobody has, and the household's own comes as the office's receipt marked 电子回单.
    void receiptOfAnotherHouseholdRefused()
    {
        clsCurrentDb& db = clsCurrentDb::shared();
        // 30000 cents is what the receipt prints as 300.00, checked in the PDF text below.
        const QString own = Payments::record(db, payment(1, 30000)).receiptNo;
        const QString others = Payments::record(db, payment(2, 1000)).receiptNo;
        QVERIFY(!own.isEmpty() && !others.isEmpty());
        const std::string session = signedIn(QStringLiteral("1号楼"), QStringLiteral("101"), m_zhang);

        const Answer mine = get("/receipts/" + own.toStdString() + ".pdf", session);
        QCOMPARE(mine.status, 200);
        QVERIFY(mine.bytes.startsWith("%PDF-"));
        // PdfReading reads from a file path, so the bytes are written into a temporary folder that
        // is removed when dir goes out of scope.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(mine.bytes);
        file.close();
        const QString text = PdfReading::text(pdf, 1);
        for (const QString& expected :
            {QStringLiteral("电子回单"), own, QStringLiteral("张三"), QStringLiteral("300.00")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QLatin1Char('\n') + text));

        const Answer theirs = get("/receipts/" + others.toStdString() + ".pdf", session);
        const Answer nobodys = get("/receipts/2026-999999.pdf", session);
        QCOMPARE(theirs.status, 404);
        // Identical bodies mean a 404 does not reveal whether another household's receipt number
        // exists.
        QCOMPARE(theirs.body, nobodys.body);
        QVERIFY(!theirs.body.contains(QStringLiteral("李四")));
        // The payments page lists the household's own receipts only.
        const Answer list = get("/payments", session);
        QVERIFY(list.body.contains(own));
        QVERIFY(!list.body.contains(others));
    }

    void lockAfterFailures_data()
    {
        QTest::addColumn<QStringList>("rooms"); // where each failed attempt went, from this one address
        QTest::newRow("one room") << QStringList(5, QStringLiteral("101"));
        QTest::newRow("rooms one after another") << QStringList {QStringLiteral("102"), QStringLiteral("103"),
            QStringLiteral("104"), QStringLiteral("105"), QStringLiteral("106")};
    }
    void lockAfterFailures()
    {
        QFETCH(QStringList, rooms);
        // The running server is stopped and joined before start assigns a new serving thread with
        // the stricter rules.
        stop();
        SignInGuard::Rules rules;
        rules.freeFailures = 2;
        rules.firstDelayMs = 1000;
        rules.lockAfter = 5;
        rules.lockMs = 10 * 60 * 1000;
        start(rules);
        for (int i = 0; i < rooms.size(); ++i) {
            const Answer a = signIn(QStringLiteral("1号楼"), rooms[i], QStringLiteral("ACDE-FHJK-MNPR"));
            QCOMPARE(refusal(a.body), kRefused);
            // With freeFailures 2 and lockAfter 5, the check below runs after failures 2, 3 and 4
            // (i = 1, 2, 3). Failure 1 is free, and failure 5 brings the lock checked after the
            // loop.
            if (i + 1 >= rules.freeFailures && i + 1 < rules.lockAfter) {
                // A growing wait: tried again at once, refused without a check of the code.
                const int checks = PasswordHash::verificationCount();
                const Answer early
                    = signIn(QStringLiteral("1号楼"), rooms[i], QStringLiteral("ACDE-FHJK-MNPR"));
                QCOMPARE(early.status, 429);
                QVERIFY(refusal(early.body).startsWith(QStringLiteral("尝试次数过多")));
                QCOMPARE(PasswordHash::verificationCount(), checks);
                // The clock is moved a minute so that the next failed attempt reaches the code
                // check and is counted.
                m_now = m_now.addSecs(60);
            }
        }
        // Locked: even the right code is refused, without a word on whether it was right.
        const Answer locked = signIn(QStringLiteral("1号楼"), QStringLiteral("101"), m_zhang);
        QCOMPARE(locked.status, 429);
        QCOMPARE(refusal(locked.body), QStringLiteral("尝试次数过多,请 10 分钟后再试。"));
        QVERIFY(locked.cookie.isEmpty());
        // Nine minutes into the ten-minute lock the right code is still refused. Another 61
        // seconds puts the clock 10 min 1 s past the lock, and the same code is admitted.
        m_now = m_now.addSecs(9 * 60);
        QCOMPARE(signIn(QStringLiteral("1号楼"), QStringLiteral("101"), m_zhang).status, 429);
        m_now = m_now.addSecs(61);
        QCOMPARE(signIn(QStringLiteral("1号楼"), QStringLiteral("101"), m_zhang).status, 303);
    }

    // What the owed page says a household owes is what 欠费查询 lists for it, line by line and in all.
    void figuresEqualThoseOfTheArrears_data()
    {
        QTest::addColumn<qint64>("paid"); // cents paid by 张三 before the page is read
        QTest::addColumn<bool>("lateFees"); // every item charges 万分之五 a day from its charge's date
        QTest::newRow("nothing paid") << qint64(0) << false;
        QTest::newRow("part of a charge paid") << qint64(30000) << false;
        QTest::newRow("everything paid") << qint64(44510) << false;
        QTest::newRow("late fees owed") << qint64(30000) << true;
    }
    void figuresEqualThoseOfTheArrears()
    {
        QFETCH(qint64, paid);
        QFETCH(bool, lateFees);
        clsCurrentDb& db = clsCurrentDb::shared();
        if (paid > 0)
            QCOMPARE(Payments::record(db, payment(1, paid)).outcome, Payments::Outcome::Recorded);
        if (lateFees) {
            QList<qint64> items;
            // All subject IDs are read to the end before any rule is added, so no rule is written
            // while the cursor is still open.
            for (const auto q = db.connection().openCursor(QStringLiteral("SELECT ID FROM tblSubject"), {}); q->next();)
                items << q->value(0).toLongLong();
            for (qint64 item : items) {
                FeeRules::Rule rule;
                rule.subject = item;
                rule.from = QDate(2000, 1, 1);
                rule.dailyRate = 500;
                QCOMPARE(int(FeeRules::add(db, rule, QDateTime(rule.from, QTime(9, 0)))), int(FeeRules::Outcome::Done));
            }
        }
        const std::string session = signedIn(QStringLiteral("1号楼"), QStringLiteral("101"), m_zhang);
        const Answer page = get("/", session);
        QCOMPARE(page.status, 200);

        QStringList shown;
        const QRegularExpression line(QStringLiteral(
            "<tr class=\"line\"><td>([^<]*)</td><td>([^<]*)</td><td class=\"num\">([^<]*)</td></tr>"));
        // Each shown row becomes "item|month|amount", the same shape built from Arrears below, so
        // the two lists compare line by line and in order.
        for (auto it = line.globalMatch(page.body); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            shown << m.captured(1) + QLatin1Char('|') + m.captured(2) + QLatin1Char('|') + m.captured(3);
        }
        const QRegularExpressionMatch total = QRegularExpression(
            QStringLiteral("<tr class=\"sum\"><th colspan=\"2\">应缴合计</th><td class=\"num\">([^<]*)</td>"))
                                                  .match(page.body);

        // Arrears are computed as of the same day the service's clock starts on, and only member
        // 1's household is kept.
        const std::optional<Arrears::List> arrears = Arrears::compute(db, {}, kStart.date());
        QVERIFY(arrears);
        QStringList listed;
        qint64 owed = 0;
        qint64 lateFee = 0;
        for (const Arrears::Household& h : arrears->households) {
            if (h.member != 1)
                continue;
            owed = h.owed;
            lateFee = h.lateFee;
            for (const Arrears::Owed& o : h.charges)
                listed << o.item + QLatin1Char('|') + PrintedDate::month(o.day) + QLatin1Char('|')
                        + Numbers::money(o.cents);
        }
        QCOMPARE(shown, listed);
        // With nothing owed, the page has no total row and shows the sentence for having no
        // charges due instead.
        if (owed == 0) {
            QVERIFY(!total.hasMatch());
            QVERIFY(page.body.contains(QStringLiteral("目前没有应缴费用")));
        } else {
            // The total includes late fees. For example, 30000 paid and no fees leaves 14510
            // cents, shown as 145.10.
            QCOMPARE(total.captured(1), Numbers::money(owed + lateFee));
        }
        // 44510 cents is everything household 1 owes in the seeded estate before any payment.
        QCOMPARE(owed, 44510 - paid);
        QCOMPARE(lateFee > 0, lateFees);
        QCOMPARE(page.body.contains(QStringLiteral(">滞纳金<")), lateFees);
    }

    // A page read again shows at once what the office did meanwhile: a payment taken, a receipt
    // voided.
    void pagesFollowTheOffice()
    {
        const std::string session = signedIn(QStringLiteral("1号楼"), QStringLiteral("101"), m_zhang);
        // 44510 cents before any payment; after 30000 is paid it becomes 145.10, and voiding that
        // payment brings back 445.10.
        QVERIFY(get("/", session).body.contains(QStringLiteral("<td class=\"num\">445.10</td>")));
        QVERIFY(get("/payments", session).body.contains(QStringLiteral("还没有缴费记录")));
        clsCurrentDb& db = clsCurrentDb::shared();
        const Payments::Result paid = Payments::record(db, payment(1, 30000));
        QVERIFY(get("/", session).body.contains(QStringLiteral("<td class=\"num\">145.10</td>")));
        QVERIFY(get("/payments", session).body.contains(paid.receiptNo));
        const std::string receipt = "/receipts/" + paid.receiptNo.toStdString() + ".pdf";
        QCOMPARE(get(receipt, session).status, 200);
        // The void is done straight in the database, as the office would; the same session then
        // sees its effect with no new sign-in.
        Payments::voidPayment(db, paid.payment, QStringLiteral("收错"), QStringLiteral("admin"), kStart);
        QVERIFY(get("/", session).body.contains(QStringLiteral("<td class=\"num\">445.10</td>")));
        QVERIFY(get("/payments", session).body.contains(QStringLiteral("已作废")));
        // The receipt stays the household's, marked void.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("void.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(get(receipt, session).bytes);
        file.close();
        QVERIFY(PdfReading::text(file.fileName(), 1).contains(QStringLiteral("作废")));
    }

    // The charges of the last months with the readings they were billed from.
    void chargesShowTheirReadings()
    {
        const std::string session = signedIn(QStringLiteral("1号楼"), QStringLiteral("101"), m_zhang);
        const Answer page = get("/charges", session);
        QCOMPARE(page.status, 200);
        // The water line shows its own arithmetic: readings 110 to 125 give a use of 15, at 2.5
        // each that is 37.50.
        for (const QString& expected : {QStringLiteral("2026年3月 水费"), QStringLiteral("读数 110 → 125"),
                 QStringLiteral("用量 15"), QStringLiteral("单价 2.5"), QStringLiteral("¥37.50"),
                 QStringLiteral("2026年1月 物业费"), QStringLiteral("面积 85.5")})
            QVERIFY2(page.body.contains(expected), qPrintable(expected));
        // The newest first.
        QVERIFY(
            page.body.indexOf(QStringLiteral("2026年3月")) < page.body.indexOf(QStringLiteral("2026年1月")));
    }

    void everyAnswerIsGuarded_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("sign-in page") << "GET /login";
        QTest::newRow("refused sign-in") << "POST /login";
        QTest::newRow("page") << "GET /";
        QTest::newRow("receipt") << "GET /receipts/2026-000001.pdf";
        QTest::newRow("style sheet") << "GET /style.css";
        QTest::newRow("page not found") << "GET /etc/passwd";
        QTest::newRow("no session") << "GET /payments";
    }
    void everyAnswerIsGuarded()
    {
        QFETCH(QString, what);
        Payments::record(clsCurrentDb::shared(), payment(1, 1000));
        // Only the owed page and the receipt need a signed-in session. The payments row is left
        // without one on purpose, so the redirect answer is checked for the headers too.
        const bool session
            = what == QLatin1String("GET /") || what.startsWith(QLatin1String("GET /receipts"));
        const std::string cookie
            = session ? signedIn(QStringLiteral("1号楼"), QStringLiteral("101"), m_zhang) : std::string();
        // what.mid(4) drops the leading "GET ", leaving the path; the POST row signs in with a
        // code of one letter, so it is refused.
        const Answer a = what == QLatin1String("POST /login")
            ? signIn(QStringLiteral("1号楼"), QStringLiteral("101"), QStringLiteral("x"))
            : get(what.mid(4).toStdString(), cookie);
        // A status of 0 would mean no answer arrived, and the header checks would then fail with
        // nothing to compare.
        QVERIFY(a.status > 0);
        const auto header = [&a](const char* name) {
            const auto it = a.headers.find(name);
            return it == a.headers.end() ? QString() : QString::fromStdString(it->second);
        };
        QCOMPARE(header("Content-Security-Policy"), QString::fromLatin1(kPolicy));
        QCOMPARE(header("X-Content-Type-Options"), QStringLiteral("nosniff"));
        QCOMPARE(header("Cache-Control"), QStringLiteral("no-store"));
        // The pages need nothing the policy forbids: no script, no inline style.
        QVERIFY(!a.body.contains(QLatin1String("<script")));
        QVERIFY(!a.body.contains(QLatin1String("style=")));
        QVERIFY(!a.body.contains(QLatin1String("<style")));
    }

    // A failing database gives one sentence, never the engine's words, a statement or a path.
    void failuresShowNoInnards()
    {
        const std::string session = signedIn(QStringLiteral("1号楼"), QStringLiteral("101"), m_zhang);
        // Sign-in happens before the view is dropped, so the session exists and each page read
        // then fails inside the database query.
        m_db->exec(QStringLiteral("DROP VIEW viewqry"));
        for (const std::string& path : {std::string("/"), std::string("/charges")}) {
            const Answer a = get(path, session);
            QCOMPARE(a.status, 503);
            QVERIFY(a.body.contains(QStringLiteral("暂时无法查询,请稍后再试。")));
            for (const QString& inner :
                {QStringLiteral("viewqry"), QStringLiteral("SELECT"), QStringLiteral("Data.mdb"),
                    m_db->folder(), QStringLiteral("sqlite"), QStringLiteral("postgres")})
                QVERIFY2(!a.body.contains(inner, Qt::CaseInsensitive), qPrintable(inner));
        }
    }

    void sessionsEnd_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("signed out") << "logout";
        QTest::newRow("left unused") << "idle";
        QTest::newRow("used past its longest") << "long";
    }
    void sessionsEnd()
    {
        QFETCH(QString, how);
        const std::string session = signedIn(QStringLiteral("1号楼"), QStringLiteral("101"), m_zhang);
        QCOMPARE(get("/", session).status, 200);
        // These are the default session rules, matching the service since start() sets no session
        // rules.
        const Sessions::Rules rules;
        if (how == QLatin1String("logout")) {
            httplib::Headers headers {{"Cookie", session}};
            const Answer out = answerOf(
                client().Post("/logout", headers, std::string(), "application/x-www-form-urlencoded"));
            QCOMPARE(out.status, 303);
            QVERIFY(out.cookie.contains(QLatin1String("Max-Age=0")));
        } else if (how == QLatin1String("idle")) {
            // One second past the idle limit with no request in between.
            m_now = m_now.addMSecs(rules.idleMs + 1000);
        } else {
            // Used every few minutes, it still ends some hours after the sign-in.
            while (m_now < kStart.addMSecs(rules.longestMs + 1000)) {
                m_now = m_now.addMSecs(rules.idleMs / 2);
                get("/payments", session);
            }
        }
        // All three ways must end the same: the owed page redirects to login.
        const Answer after = get("/", session);
        QCOMPARE(after.status, 303);
        QCOMPARE(after.location, QStringLiteral("login"));
    }
};

ESTATE_TEST_MAIN(tst_webservice, tst_WebService)
#include "tst_webservice.moc"
