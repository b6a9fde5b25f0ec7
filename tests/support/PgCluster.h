#pragma once

#include <QString>
#include <memory>

class PgConnection;

// A throwaway PostgreSQL server for the tests: a cluster made with initdb in a short folder under
// /tmp, listening on a Unix socket in that folder only (no network), stopped and removed when the
// test program ends, whether its tests passed or not. Run as the postgres user when the tests run
// as root, since initdb refuses root.
//
// Each database it makes is made as an office must make its own: from template0, in UTF-8 with
// LOCALE 'C', where citext folds exactly the ASCII letters, as SQLite's NOCASE does (in a C.UTF-8
// database 'ÄBC' = 'äbc' would hold). ICU's nondeterministic collations would fold the same but
// refuse LIKE on PostgreSQL 15, and the program's searches are LIKE.
//
// A whole run of the test list shares one cluster: the list starts it before the first server run
// (pg_cluster_fixture start FILE) and stops it after the last; ESTATE_TEST_PG_CLUSTER names the
// file that holds its folder. A test program started by hand starts a cluster of its own.
class PgCluster
{
public:
    // The test program's cluster, started at the first call (or the run's, when there is one);
    // nullptr with the reason in *why when PostgreSQL is not installed here or would not start. A
    // test then skips.
    static PgCluster* shared(QString* why);

    // For the test list's fixture: starts a cluster with its template database that outlives this
    // process, and writes its folder into the file; stops the one the file names.
    static bool startForRun(const QString& file, QString* why);
    static void stopForRun(const QString& file);

    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // A new, empty database; its libpq connection string.
    QString createDatabase();
    // A new database copied from another (to which nobody may be connected meanwhile).
    QString copyDatabase(const QString& conninfo);
    // A new database with the program's tables and views, empty as a new office's: copied from a
    // template made once, which takes a fraction of making the schema each time. A database handed
    // back by the test before, whose tables and views are still the template's, is emptied and
    // given again instead: ten times quicker than a copy.
    // The connection the database was made or emptied on, when there is one, is given too: a
    // test connects once instead of twice.
    QString createEstateDatabase(std::shared_ptr<PgConnection>* open = nullptr);
    void handBack(const QString& conninfo, std::shared_ptr<PgConnection> open = {});
    // What the tests use beside the program's schema: SQLite's group_concat, and a real number's
    // text as SQLite writes it (TestEngine::realText).
    static void addTestFunctions(PgConnection& db);
    QString socketFolder() const { return m_folder; }
    // The cluster trusts every role but the members of this group, which log in with their
    // password as on an office's server: a test of a password typed wrong makes its role one.
    static QString passwordCheckedGroup() { return QStringLiteral("estate_password_checked"); }

private:
    PgCluster() = default;
    bool start(QString* why);
    void makeTemplate();
    bool empty(const QString& conninfo, std::shared_ptr<PgConnection>& open);
    void drop(const QString& conninfo);

    QString m_bin;
    QString m_folder;
    bool m_running = false;
    bool m_owned = false; // its folder is removed with it
    int m_databases = 0;
    QString m_template;
    QString m_spare; // a database handed back, to be emptied and used again
    std::shared_ptr<PgConnection> m_spareConnection; // the test's connection to it, kept open
    QString m_schemaPrint; // the template's tables, columns, views and triggers, as one text
};

// Which engine this run of a test program uses: the test list runs each program that touches the
// database once on a file and once (ESTATE_TEST_ENGINE=postgres) on a throwaway server.
namespace TestEngine {
bool onServer();
// An SQL expression giving a real number's text as SQLite writes it ("-1.0", "12.5"), which the
// tests compare with; the server would write "-1".
QString realText(const QString& expression);
} // namespace TestEngine

// Skips a test that is about a database file itself (its bytes, its locks, its backups beside it),
// which a server does not have.
#define SKIP_ON_SERVER(why)                                                                                  \
    if (TestEngine::onServer())                                                                              \
    QSKIP(why)

// Skips the test when there is no PostgreSQL to test against; otherwise the shared cluster.
#define REQUIRE_PG_CLUSTER(cluster)                                                                          \
    QString pgWhy_;                                                                                          \
    PgCluster* cluster = PgCluster::shared(&pgWhy_);                                                         \
    if (!cluster)                                                                                            \
        QSKIP(qPrintable(pgWhy_));
