/*
 * Checks that DatabaseLocation sorts a text into a server address, the program's own file, an
 * old-format file, a folder, a missing path or something else. It also checks the DbError each
 * failing kind reports. initTestCase writes the fixture files into one temporary directory before
 * any row runs. whatItIs_data names those files with a "{}" prefix, and whatItIs swaps that prefix
 * for the directory's path before building the location.
 */
#include <DatabaseLocation.h>
#include <TestPrograms.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// What a location names, told before any engine is let at it: a server by its address alone, a
// file by its first bytes; and why one that does not open cannot, as the windows and the tool say it.
class tst_Location : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A failed open marks the test failed but returns only from this helper, so initTestCase goes
    // on to write the next file.
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void initTestCase()
    {
        // The explicit length keeps the bytes after the embedded NUL, which a plain literal would
        // cut off.
        write(QStringLiteral("ours.mdb"), QByteArray("SQLite format 3\0 and then pages", 32));
        write(QStringLiteral("old.mdb"), QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20));
        write(QStringLiteral("ace.accdb"), QByteArray("\x00\x01\x00\x00Standard ACE DB\x00", 20));
        write(QStringLiteral("letter.mdb"), QByteArray("Dear residents,\n"));
        write(QStringLiteral("empty.mdb"), QByteArray());
        // A directory with a database-like name, so the extension alone cannot make it pass as a
        // file.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.mdb")));
    }

    void whatItIs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("onlyAFile"); // read as a file's path whatever it looks like
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>(
            "problem"); // the DbError kind of a location that does not open, -1 for one that does
        using K = DatabaseLocation::Kind;
        QTest::newRow("a URI") << "postgresql://db.office/estate" << false << int(K::Server) << -1;
        QTest::newRow("a short URI") << "postgres://db.office/estate" << false << int(K::Server) << -1;
        QTest::newRow("a connection string")
            << "host=db.office dbname=estate" << false << int(K::Server) << -1;
        QTest::newRow("a connection string where only a file will do")
            << "host=db.office dbname=estate" << true << int(K::Missing) << int(DbError::Missing);
        QTest::newRow("the program's file") << "{}ours.mdb" << false << int(K::File) << -1;
        QTest::newRow("an old installation's file")
            << "{}old.mdb" << false << int(K::OldJetFile) << int(DbError::OldFormat);
        QTest::newRow("a newer Access file")
            << "{}ace.accdb" << true << int(K::OldJetFile) << int(DbError::OldFormat);
        QTest::newRow("no file") << "{}none.mdb" << false << int(K::Missing) << int(DbError::Missing);
        QTest::newRow("a folder") << "{}folder.mdb" << false << int(K::Folder) << int(DbError::Folder);
        QTest::newRow("a letter") << "{}letter.mdb" << false << int(K::Other) << int(DbError::NotADatabase);
        QTest::newRow("an empty file")
            << "{}empty.mdb" << true << int(K::Other) << int(DbError::NotADatabase);
    }

    void whatItIs()
    {
        QFETCH(QString, text);
        QFETCH(bool, onlyAFile);
        QFETCH(int, kind);
        QFETCH(int, problem);
        // For example "{}ours.mdb" becomes "<temporary dir>/ours.mdb"; server rows hold no "{}"
        // and stay as written.
        text.replace(QStringLiteral("{}"), m_dir.path() + QLatin1Char('/'));
        const DatabaseLocation at = onlyAFile ? DatabaseLocation::ofFile(text) : DatabaseLocation::of(text);
        QCOMPARE(int(at.kind()), kind);
        QCOMPARE(at.text(), text);
        // A location opens exactly when its row's problem is -1.
        QCOMPARE(at.opens(), problem < 0);
        if (problem >= 0) {
            QCOMPARE(int(at.problem().kind()), problem);
            // The problem carries the same text it was given, even for the connection string read
            // as a file.
            QCOMPARE(at.problem().path(), text);
        }
    }
};

ESTATE_TEST_GUILESS_MAIN(tst_location, tst_Location)
#include "tst_location.moc"
