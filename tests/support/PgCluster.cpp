/*
 * Runs a private PostgreSQL server for the tests and hands out databases on it. shared() either
 * adopts the cluster whose folder the run's file names or starts one in a fresh /tmp folder; that
 * cluster lives in a function-local static whose destructor stops the server and removes the
 * folder. startForRun and stopForRun build and tear down a cluster that outlives the fixture
 * process by setting and clearing m_running and m_owned. createEstateDatabase copies the template
 * database, or empties the spare database that handBack kept. A schema print decides whether a
 * handed-back database can be reused.
 */
#include "PgCluster.h"

#include <DbError.h>
#include <PgConnection.h>
#include <Schema.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <utility>

namespace {

// The folder of initdb and pg_ctl: the newest installed server, or wherever the PATH finds them.
QString binaries()
{
    // The version folders are sorted numerically in descending order, so "16" is tried before "9",
    // which a text sort would put first. A non-numeric name converts to 0 and sorts last.
    const QDir installed(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = installed.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
        [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions) {
        const QString bin = installed.filePath(v + QStringLiteral("/bin"));
        if (QFileInfo::exists(bin + QStringLiteral("/initdb"))
            && QFileInfo::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    // The PATH fallback counts only when both tools are found there. An empty result makes start()
    // fail with a message naming them.
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    if (!initdb.isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("pg_ctl")).isEmpty())
        return QFileInfo(initdb).absolutePath();
    return {};
}

// Runs a server program, as the postgres user when the tests run as root; its output on failure.
bool runServerTool(const QString& program, const QStringList& args, QString* output)
{
    QProcess p;
    // Merged channels let the returned output carry the tool's error messages as well as its
    // ordinary output.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (geteuid() == 0)
        p.start(QStringLiteral("runuser"),
            QStringList {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program}
                + args);
    else
        p.start(program, args);
    // The limit is 120000 ms, two minutes. A timeout, a crash and a nonzero exit code all count as
    // failure.
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

// Function-local static holding the cluster. It is destroyed at program exit, which runs
// ~PgCluster and stops a cluster this process started.
std::unique_ptr<PgCluster>& sharedCluster()
{
    static std::unique_ptr<PgCluster> cluster;
    return cluster;
}

} // namespace

PgCluster* PgCluster::shared(QString* why)
{
    static QString failure;
    // The static flag means only the first call tries to start a server. Later calls get the same
    // cluster or, through the static failure text, the same reason.
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::unique_ptr<PgCluster> cluster(new PgCluster);
        // The run's cluster, when the test list started one and it still answers.
        QFile run(qEnvironmentVariable("ESTATE_TEST_PG_CLUSTER"));
        // An unset variable gives an empty file name, and an unreadable file leaves the cluster
        // empty; in both cases this process starts its own cluster.
        if (!run.fileName().isEmpty() && run.open(QIODevice::ReadOnly)) {
            cluster->m_folder = QString::fromUtf8(run.readAll()).trimmed();
            cluster->m_template = QStringLiteral("estate_template");
            // The socket file shows whether the run's server is still up. If the folder is empty
            // or the socket is missing, a fresh object replaces this one, so start() runs. The
            // adopted cluster keeps m_running and m_owned false, so this process never stops or
            // removes it.
            if (cluster->m_folder.isEmpty()
                || !QFileInfo::exists(cluster->m_folder + QStringLiteral("/.s.PGSQL.5432")))
                cluster.reset(new PgCluster);
        }
        // A non-empty folder here comes only from the run's cluster. Otherwise start() must
        // succeed, or the object is discarded and the shared slot stays null.
        if (!cluster->m_folder.isEmpty() || cluster->start(&failure))
            sharedCluster() = std::move(cluster);
    }
    if (!sharedCluster() && why)
        *why = failure;
    return sharedCluster().get();
}

bool PgCluster::startForRun(const QString& file, QString* why)
{
    // The old file is removed first, so a failed start leaves no file naming a dead folder for
    // stopForRun or the tests to read.
    QFile::remove(file);
    std::unique_ptr<PgCluster> cluster(new PgCluster);
    if (!cluster->start(why))
        return false;
    cluster->makeTemplate();
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(cluster->m_folder.toUtf8()) < 0) {
        *why = QStringLiteral("cannot write ") + file;
        return false;
    }
    // Left running for the tests to come.
    cluster->m_running = false;
    cluster->m_owned = false;
    return true;
}

void PgCluster::stopForRun(const QString& file)
{
    QFile run(file);
    if (!run.open(QIODevice::ReadOnly))
        return;
    // A throwaway object takes over the folder, and setting both flags makes its destructor stop
    // the server with pg_ctl from m_bin and remove the folder.
    std::unique_ptr<PgCluster> cluster(new PgCluster);
    cluster->m_folder = QString::fromUtf8(run.readAll()).trimmed();
    run.close();
    QFile::remove(file);
    // An empty file means no cluster was started, so there is nothing to stop.
    if (cluster->m_folder.isEmpty())
        return;
    cluster->m_bin = binaries();
    cluster->m_running = true;
    cluster->m_owned = true;
    // The destructor stops it and removes its folder.
}

bool PgCluster::start(QString* why)
{
    m_bin = binaries();
    if (m_bin.isEmpty()) {
        *why = QStringLiteral("PostgreSQL's initdb and pg_ctl are not installed");
        return false;
    }
    if (geteuid() == 0 && !getpwnam("postgres")) {
        *why = QStringLiteral("running as root and there is no postgres user to run the server");
        return false;
    }
    // A short path: a Unix socket's name has room for about a hundred bytes.
    QByteArray name = QByteArrayLiteral("/tmp/pgtXXXXXX");
    if (!mkdtemp(name.data())) {
        *why = QStringLiteral("no temporary folder for the cluster");
        return false;
    }
    m_folder = QString::fromLocal8Bit(name);
    // Ownership is set as soon as the folder exists, so a failure at any later step still removes
    // the folder when the object is discarded.
    m_owned = true;
    if (geteuid() == 0) {
        const passwd* pg = getpwnam("postgres");
        // initdb runs as the postgres user through runuser, so that user must own the folder it
        // writes the data directory into.
        if (chown(name.constData(), pg->pw_uid, pg->pw_gid) != 0) {
            *why = QStringLiteral("cannot give the cluster's folder to the postgres user");
            return false;
        }
    }
    const QString data = m_folder + QStringLiteral("/data");
    QString output;
    // The flags set trust authentication for every connection, postgres as the superuser, UTF-8
    // encoding and the C locale, and no fsync of the new files.
    if (!runServerTool(m_bin + QStringLiteral("/initdb"),
            {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
                QStringLiteral("postgres"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
            &output)) {
        *why = QStringLiteral("initdb failed: ") + output;
        return false;
    }
    // Every role is trusted on the cluster's own socket, except those that must show their
    // password; the first line that matches decides.
    {
        QFile hba(data + QStringLiteral("/pg_hba.conf"));
        QByteArray rules;
        if (hba.open(QIODevice::ReadOnly))
            rules = hba.readAll();
        hba.close();
        // The "+" means membership of the group. Putting the line first lets it win over initdb's
        // trust lines, which would otherwise match first.
        rules.prepend("local all +" + passwordCheckedGroup().toUtf8() + " scram-sha-256\n");
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) || hba.write(rules) != rules.size()) {
            *why = QStringLiteral("cannot write the cluster's pg_hba.conf");
            return false;
        }
    }
    // No network and no durability: a test's database lives for seconds.
    if (!runServerTool(m_bin + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), data, QStringLiteral("-s"), QStringLiteral("-w"), QStringLiteral("-l"),
                m_folder + QStringLiteral("/log"), QStringLiteral("-o"),
                QStringLiteral("-k %1 -c listen_addresses='' -F -c full_page_writes=off").arg(m_folder),
                QStringLiteral("start")},
            &output)) {
        *why = QStringLiteral("the server did not start: ") + output;
        return false;
    }
    // The flag is set before the role is created, so if that step fails the destructor still stops
    // the server.
    m_running = true;
    try {
        PgConnection admin(QStringLiteral("pg-cluster-admin"),
            QStringLiteral("host=%1 user=postgres dbname=postgres").arg(m_folder));
        admin.execute(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(passwordCheckedGroup()), {});
    } catch (const DbError& e) {
        *why = QStringLiteral("cannot make the group of roles with passwords: ") + e.details();
        return false;
    }
    return true;
}

PgCluster::~PgCluster()
{
    if (m_running) {
        // Immediate mode stops without a shutdown checkpoint, since the data directory is deleted
        // straight after.
        runServerTool(m_bin + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_folder + QStringLiteral("/data"), QStringLiteral("-s"),
                QStringLiteral("-w"), QStringLiteral("-m"), QStringLiteral("immediate"),
                QStringLiteral("stop")},
            nullptr);
    }
    if (m_owned)
        QDir(m_folder).removeRecursively();
}

bool TestEngine::onServer()
{
    // The variable is read once, at the first call, and the answer holds for the rest of the
    // program.
    static const bool server = qgetenv("ESTATE_TEST_ENGINE") == "postgres";
    return server;
}

// test_concat skips NULL values, so the values 1, NULL, 3 with ',' give "1,3", and all NULLs give
// NULL. The one-argument aggregate defaults the separator to ','.
void PgCluster::addTestFunctions(PgConnection& db)
{
    // SQLite's group_concat, which the tests use to compare a column's values in one text.
    db.execute(
        QStringLiteral("CREATE FUNCTION test_concat(acc text, v anyelement, sep text) RETURNS text "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN v IS NULL THEN acc WHEN acc IS NULL "
                       "THEN v::text ELSE acc || sep || v::text END $$"),
        {});
    db.execute(QStringLiteral("CREATE FUNCTION test_concat1(acc text, v anyelement) RETURNS text "
                              "LANGUAGE sql IMMUTABLE AS $$ SELECT test_concat(acc, v, ',') $$"),
        {});
    db.execute(
        QStringLiteral("CREATE AGGREGATE group_concat(anyelement, text) (SFUNC = test_concat, STYPE = text)"),
        {});
    db.execute(
        QStringLiteral("CREATE AGGREGATE group_concat(anyelement) (SFUNC = test_concat1, STYPE = text)"), {});
    // For example, -1 gives "-1.0" and 12.5 gives "12.5". A value of 1e15 or more in magnitude
    // falls to the server's own text.
    db.execute(
        QStringLiteral("CREATE FUNCTION sqlite_real_text(v double precision) RETURNS text LANGUAGE sql "
                       "IMMUTABLE AS $$ SELECT CASE WHEN v = trunc(v) AND abs(v) < 1e15 "
                       "THEN trunc(v)::bigint::text || '.0' ELSE v::text END $$"),
        {});
}

void PgCluster::makeTemplate()
{
    // The admin connection is closed at the end of the block, before the new database is connected
    // to. CREATE DATABASE cannot run inside a transaction.
    const QString server = QStringLiteral("host=%1 user=postgres").arg(m_folder);
    {
        PgConnection admin(QStringLiteral("pg-cluster-admin"), server + QStringLiteral(" dbname=postgres"));
        admin.execute(
            QStringLiteral("CREATE DATABASE estate_template TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C'"),
            {});
    }
    PgConnection made(
        QStringLiteral("pg-cluster-template"), server + QStringLiteral(" dbname=estate_template"));
    // The schema and the test functions go in as one transaction, so a failing statement commits
    // none of them.
    made.execute(QStringLiteral("BEGIN"), {});
    for (const QString& statement : Schema::serverStatements())
        made.execute(statement, {});
    addTestFunctions(made);
    made.execute(QStringLiteral("COMMIT"), {});
    m_template = QStringLiteral("estate_template");
}

namespace {

// What a test could have changed in a database's make-up: its tables and their columns, its views'
// definitions, the schema version noted on a table, its triggers, functions and constraints.
QString schemaPrint(PgConnection& db)
{
    // The md5 hash is taken over sorted rows, so catalog order does not matter; two databases
    // print alike when these items match.
    return db
        .value(
            QStringLiteral(
                "SELECT md5(string_agg(x, '|' ORDER BY x)) FROM ("
                " SELECT c.relname::text || ':' || c.relkind::text || ':' || coalesce(a.attname, '') || ':' "
                "   || coalesce(a.atttypid::text, '') || ':' || coalesce(pg_get_viewdef(c.oid), '')"
                " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                " LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped"
                " WHERE n.nspname = 'public'"
                " UNION ALL SELECT 'comment:' || c.relname || ':' || obj_description(c.oid, 'pg_class')"
                "   FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                "   WHERE n.nspname = 'public' AND obj_description(c.oid, 'pg_class') IS NOT NULL"
                " UNION ALL SELECT 'trigger:' || tgname FROM pg_trigger WHERE NOT tgisinternal"
                " UNION ALL SELECT 'function:' || p.oid::regprocedure::text FROM pg_proc p"
                "   JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'public'"
                " UNION ALL SELECT 'constraint:' || conname || pg_get_constraintdef(c.oid) FROM "
                "pg_constraint c"
                "   JOIN pg_namespace n ON n.oid = c.connamespace WHERE n.nspname = 'public') s(x)"),
            {})
        .toString();
}

} // namespace

QString TestEngine::realText(const QString& expression)
{
    // On SQLite the expression is returned unchanged, since SQLite already writes reals in the
    // form the tests compare with.
    return onServer() ? QStringLiteral("sqlite_real_text(%1)").arg(expression) : expression;
}

QString PgCluster::createEstateDatabase(std::shared_ptr<PgConnection>* open)
{
    if (!m_spare.isEmpty()) {
        // std::exchange clears the spare, so it is given out at most once. If emptying it fails,
        // its connection is closed, the database is dropped, and a fresh copy is made instead.
        const QString spare = std::exchange(m_spare, QString());
        std::shared_ptr<PgConnection> connection = std::move(m_spareConnection);
        if (empty(spare, connection)) {
            if (open)
                *open = std::move(connection);
            return spare;
        }
        connection.reset();
        drop(spare);
    }
    // The template is made here only when no run's cluster supplied one.
    if (m_template.isEmpty())
        makeTemplate();
    const QString conninfo = copyDatabase(QStringLiteral("dbname=") + m_template);
    // The text after "dbname=" is the new database's name, such as "estate4242_3".
    const QString name = conninfo.section(QStringLiteral("dbname="), 1);
    // A connection is opened only when the first print is still needed or the caller asked for
    // one.
    if (m_schemaPrint.isEmpty() || open) {
        auto made = std::make_shared<PgConnection>(QStringLiteral("pg-cluster-") + name, conninfo);
        // A fresh copy is the template itself (which is not connected to, so that other test
        // programs can copy it meanwhile).
        if (m_schemaPrint.isEmpty())
            m_schemaPrint = schemaPrint(*made);
        if (open)
            *open = std::move(made);
    }
    return conninfo;
}

void PgCluster::handBack(const QString& conninfo, std::shared_ptr<PgConnection> open)
{
    // Only one database is kept as the spare. A second one handed back while one is waiting is
    // dropped, after its connection is released.
    if (m_spare.isEmpty()) {
        m_spare = conninfo;
        m_spareConnection = std::move(open);
    } else {
        open.reset();
        drop(conninfo);
    }
}

// Returns false on any DbError, including a lock wait that times out. The caller then drops the
// database and copies a fresh one.
bool PgCluster::empty(const QString& conninfo, std::shared_ptr<PgConnection>& open)
{
    try {
        if (open) {
            // Whatever the test left on it: a transaction, settings of the session.
            open->execute(QStringLiteral("ROLLBACK"), {});
            open->execute(QStringLiteral("DISCARD ALL"), {});
        } else {
            open = std::make_shared<PgConnection>(QStringLiteral("pg-cluster-reuse"), conninfo);
        }
        PgConnection& db = *open;
        // A connection the test left in a transaction keeps the tables: a fresh copy then.
        db.execute(QStringLiteral("SET lock_timeout = 2000"), {});
        if (schemaPrint(db) != m_schemaPrint)
            return false;
        db.execute(QStringLiteral("BEGIN"), {});
        // RESTART IDENTITY resets the sequences, so new IDs start as they do in a fresh copy of
        // the template.
        db.execute(QStringLiteral(
                       "DO $$ BEGIN EXECUTE (SELECT 'TRUNCATE ' || string_agg(format('%I', tablename), ', ') "
                       "|| ' RESTART IDENTITY CASCADE' FROM pg_tables WHERE schemaname = 'public'); END $$"),
            {});
        // The rows a new office starts with.
        for (const QString& statement : Schema::serverStatements()) {
            // Only the schema's INSERT statements are run again, putting back the starting rows.
            if (statement.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive))
                db.execute(statement, {});
        }
        db.execute(QStringLiteral("COMMIT"), {});
        db.execute(QStringLiteral("RESET lock_timeout"), {});
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// FORCE disconnects any session still on the database. A failure is ignored, since the database
// goes when the cluster is removed.
void PgCluster::drop(const QString& conninfo)
{
    try {
        PgConnection admin(QStringLiteral("pg-cluster-admin"),
            QStringLiteral("host=%1 user=postgres dbname=postgres").arg(m_folder));
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                          .arg(conninfo.section(QStringLiteral("dbname="), 1)),
            {});
    } catch (const DbError&) {
        // Left for the cluster's removal at the end.
    }
}

QString PgCluster::copyDatabase(const QString& conninfo)
{
    const QString server = QStringLiteral("host=%1 user=postgres").arg(m_folder);
    // The process id and the counter keep names distinct across test programs that share one
    // cluster.
    const QString name = QStringLiteral("estate%1_%2").arg(getpid()).arg(++m_databases);
    {
        PgConnection admin(QStringLiteral("pg-cluster-admin"), server + QStringLiteral(" dbname=postgres"));
        // FILE_COPY copies the source database's files directly instead of writing each block to
        // the write-ahead log.
        admin.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY")
                          .arg(name, conninfo.section(QStringLiteral("dbname="), 1)),
            {});
    }
    return server + QStringLiteral(" dbname=") + name;
}

QString PgCluster::createDatabase()
{
    const QString server = QStringLiteral("host=%1 user=postgres").arg(m_folder);
    // The new database is built from template0 with the same encoding and locale as the template,
    // so it matches an office's database.
    const QString name = QStringLiteral("estate%1_%2").arg(getpid()).arg(++m_databases);
    {
        PgConnection admin(QStringLiteral("pg-cluster-admin"), server + QStringLiteral(" dbname=postgres"));
        admin.execute(
            QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C'").arg(name), {});
    }
    return server + QStringLiteral(" dbname=") + name;
}
