#include "PgCluster.h"

#include <PgConnection.h>
#include <Schema.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

// The folder of initdb and pg_ctl: the newest installed server, or wherever the PATH finds them.
QString binaries()
{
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
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    if (!initdb.isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("pg_ctl")).isEmpty())
        return QFileInfo(initdb).absolutePath();
    return {};
}

// Runs a server program, as the postgres user when the tests run as root; its output on failure.
bool runServerTool(const QString& program, const QStringList& args, QString* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (geteuid() == 0)
        p.start(QStringLiteral("runuser"),
            QStringList {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program}
                + args);
    else
        p.start(program, args);
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

std::unique_ptr<PgCluster>& sharedCluster()
{
    static std::unique_ptr<PgCluster> cluster;
    return cluster;
}

} // namespace

PgCluster* PgCluster::shared(QString* why)
{
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::unique_ptr<PgCluster> cluster(new PgCluster);
        if (cluster->start(&failure))
            sharedCluster() = std::move(cluster);
    }
    if (!sharedCluster() && why)
        *why = failure;
    return sharedCluster().get();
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
    if (geteuid() == 0) {
        const passwd* pg = getpwnam("postgres");
        if (chown(name.constData(), pg->pw_uid, pg->pw_gid) != 0) {
            *why = QStringLiteral("cannot give the cluster's folder to the postgres user");
            return false;
        }
    }
    const QString data = m_folder + QStringLiteral("/data");
    QString output;
    if (!runServerTool(m_bin + QStringLiteral("/initdb"),
            {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
                QStringLiteral("postgres"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
            &output)) {
        *why = QStringLiteral("initdb failed: ") + output;
        return false;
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
    m_running = true;
    return true;
}

PgCluster::~PgCluster()
{
    if (m_running) {
        runServerTool(m_bin + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_folder + QStringLiteral("/data"), QStringLiteral("-s"),
                QStringLiteral("-w"), QStringLiteral("-m"), QStringLiteral("immediate"),
                QStringLiteral("stop")},
            nullptr);
    }
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

bool TestEngine::onServer()
{
    static const bool server = qgetenv("ESTATE_TEST_ENGINE") == "postgres";
    return server;
}

QString PgCluster::createEstateDatabase()
{
    const QString server = QStringLiteral("host=%1 user=postgres").arg(m_folder);
    if (m_template.isEmpty()) {
        const QString conninfo = createDatabase();
        {
            PgConnection made(QStringLiteral("pg-cluster-template"), conninfo);
            made.execute(QStringLiteral("BEGIN"), {});
            for (const QString& statement : Schema::serverStatements())
                made.execute(statement, {});
            // SQLite's group_concat, which the tests use to compare a column's values in one text.
            made.execute(QStringLiteral(
                             "CREATE FUNCTION test_concat(acc text, v anyelement, sep text) RETURNS text "
                             "LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN v IS NULL THEN acc WHEN acc IS NULL "
                             "THEN v::text ELSE acc || sep || v::text END $$"),
                {});
            made.execute(QStringLiteral("CREATE FUNCTION test_concat1(acc text, v anyelement) RETURNS text "
                                        "LANGUAGE sql IMMUTABLE AS $$ SELECT test_concat(acc, v, ',') $$"),
                {});
            made.execute(QStringLiteral(
                             "CREATE AGGREGATE group_concat(anyelement, text) (SFUNC = test_concat, STYPE = text)"),
                {});
            made.execute(
                QStringLiteral("CREATE AGGREGATE group_concat(anyelement) (SFUNC = test_concat1, STYPE = text)"), {});
            made.execute(QStringLiteral("COMMIT"), {});
        }
        m_template = conninfo.section(QStringLiteral("dbname="), 1);
    }
    const QString name = QStringLiteral("estate%1_%2").arg(getpid()).arg(++m_databases);
    {
        PgConnection admin(QStringLiteral("pg-cluster-admin"), server + QStringLiteral(" dbname=postgres"));
        admin.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, m_template), {});
    }
    return server + QStringLiteral(" dbname=") + name;
}

QString PgCluster::createDatabase()
{
    const QString server = QStringLiteral("host=%1 user=postgres").arg(m_folder);
    const QString name = QStringLiteral("estate%1_%2").arg(getpid()).arg(++m_databases);
    {
        PgConnection admin(QStringLiteral("pg-cluster-admin"), server + QStringLiteral(" dbname=postgres"));
        admin.execute(
            QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C'").arg(name), {});
    }
    return server + QStringLiteral(" dbname=") + name;
}
