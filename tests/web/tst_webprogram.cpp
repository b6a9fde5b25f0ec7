/*
 * Runs the built web program as a separate process and checks it from outside: which libraries ldd
 * lists for it, how it refuses bad command lines, and a live run over HTTP through cpp-httplib.
 * The live run seeds a test file through the shared clsCurrentDb, makes an access code, releases
 * the shared database and takes a SHA-256 fingerprint of the file. It then starts the program on a
 * port the system picks, logs in with a wrong code and then the right one, and reads the home page
 * with the session cookie. Finally it stops the program and compares the fingerprint.
 */
#include <SmallEstate.h>

#include <AccessCode.h>
#include <FakeSeams.h>
#include <TestDatabase.h>
#include <TestPrograms.h>
#include <clsCurrentDb.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <httplib.h>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file never matches a real
// SHA-256 fingerprint.
QByteArray fingerprint(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// The program estate-office-web as the office runs it: what it links, what it refuses to start
// with, and a run on a database file that it answers from and never writes to.
class tst_WebProgram : public QObject
{
    Q_OBJECT

private slots:
    // No Qt Widgets (nor Print Support, which needs them) in the service: it runs on a server
    // without any desktop libraries' windows.
    void linksNoWidgets()
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {QStringLiteral(WEB_PROGRAM)});
        // The wait allows up to 60 seconds for ldd, the same limit the other process waits here
        // use.
        QVERIFY(ldd.waitForFinished(60000));
        QCOMPARE(ldd.exitCode(), 0);
        const QString linked = QString::fromUtf8(ldd.readAllStandardOutput());
        // Finding Qt Gui and Qt Sql shows that the output really lists the program's libraries
        // before the two absences are checked.
        QVERIFY2(linked.contains(QLatin1String("libQt6Gui.so")), qPrintable(linked));
        QVERIFY2(linked.contains(QLatin1String("libQt6Sql.so")), qPrintable(linked));
        QVERIFY2(!linked.contains(QLatin1String("libQt6Widgets")), qPrintable(linked));
        QVERIFY2(!linked.contains(QLatin1String("libQt6PrintSupport")), qPrintable(linked));
    }

    void wrongStartsAreOneLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("names"); // what the line names
        QTest::newRow("another machine's address without TLS") << QStringList {QStringLiteral("Data.mdb"),
            QStringLiteral("--listen"), QStringLiteral("0.0.0.0:8080")}
                                                               << "--behind-tls";
        QTest::newRow("a public address without TLS") << QStringList {QStringLiteral("Data.mdb"),
            QStringLiteral("--listen"), QStringLiteral("192.0.2.7:80")}
                                                      << "--behind-tls";
        QTest::newRow("no database") << QStringList {QStringLiteral("--listen"),
            QStringLiteral("127.0.0.1:8080")}
                                     << "数据库";
        QTest::newRow("no port") << QStringList {QStringLiteral("Data.mdb"), QStringLiteral("--listen"),
            QStringLiteral("localhost")}
                                 << "--listen";
        QTest::newRow("an unknown option")
            << QStringList {QStringLiteral("Data.mdb"), QStringLiteral("--port")} << "--port";
        QTest::newRow("not a connection string")
            << QStringList {QStringLiteral("--server"), QStringLiteral("db.office")} << "连接串";
    }
    void wrongStartsAreOneLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, names);
        QProcess web;
        web.start(QStringLiteral(WEB_PROGRAM), args);
        QVERIFY(web.waitForFinished(60000));
        QCOMPARE(web.exitStatus(), QProcess::NormalExit);
        // Every bad start must exit normally with code 2.
        QCOMPARE(web.exitCode(), 2);
        const QString err = QString::fromUtf8(web.readAllStandardError());
        // Exactly one newline means the whole complaint is a single line.
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
        QVERIFY2(err.startsWith(QStringLiteral("错误: ")) && err.contains(names), qPrintable(err));
        // Nothing may appear on standard output for a refused start.
        QCOMPARE(web.readAllStandardOutput(), QByteArray());
    }

    // Started on the office's file, it answers residents and leaves the file as it was: it opens it
    // for reading only.
    void servesAFileItOnlyReads()
    {
        const Fakes fakes = Fakes::install();
        TestDatabase db;
        db.useAsShared();
        seedSmallEstate(db);
        const QString code = AccessCode::renew(
            clsCurrentDb::shared(), 1, QStringLiteral("admin"), QDateTime::currentDateTime());
        // The shared database is released before the fingerprint is taken and the program is
        // started, so the test's own connection no longer has the file.
        clsCurrentDb::releaseShared();
        const QByteArray before = fingerprint(db.filePath());

        QProcess web;
        web.start(QStringLiteral(WEB_PROGRAM),
            {db.filePath(), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
        QVERIFY(web.waitForReadyRead(60000));
        const QString started = QString::fromUtf8(web.readLine());
        const QRegularExpressionMatch port = QRegularExpression(QStringLiteral(":(\\d+)/")).match(started);
        QVERIFY2(port.hasMatch(), qPrintable(started));
        httplib::Client client("127.0.0.1", port.captured(1).toInt());
        client.set_read_timeout(60, 0);
        const auto refused
            = client.Post("/login", httplib::Params {{"building", "1号楼"}, {"room", "101"}, {"code", "x"}});
        // A wrong code still gets status 200, while the right one is answered with a 303 redirect.
        QVERIFY(refused && refused->status == 200);
        const auto admitted = client.Post(
            "/login", httplib::Params {{"building", "1号楼"}, {"room", "101"}, {"code", code.toStdString()}});
        QVERIFY(admitted && admitted->status == 303);
        // Only the cookie's name=value part, up to the first ';', is sent back; its attributes are
        // dropped.
        const std::string cookie = admitted->get_header_value("Set-Cookie")
                                       .substr(0, admitted->get_header_value("Set-Cookie").find(';'));
        const auto page = client.Get("/", httplib::Headers {{"Cookie", cookie}});
        QVERIFY(page && page->status == 200);
        // The page must show an amount worked out from the seeded data.
        QVERIFY(QString::fromStdString(page->body).contains(QStringLiteral("445.10")));

        web.terminate();
        QVERIFY(web.waitForFinished(60000));
        // Terminated, the program must still exit normally with code 0.
        QCOMPARE(web.exitStatus(), QProcess::NormalExit);
        QCOMPARE(web.exitCode(), 0);
        QCOMPARE(fingerprint(db.filePath()), before);
        // An unchanged fingerprint and no -journal file beside the database show the run left the
        // file exactly as it was.
        QVERIFY(!QFileInfo::exists(db.filePath() + QStringLiteral("-journal")));
    }
};

ESTATE_TEST_MAIN(tst_webprogram, tst_WebProgram)
#include "tst_webprogram.moc"
