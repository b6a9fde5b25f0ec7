/*
 * Creates three cluster-wide roles for a test and drops them again when the object goes. All
 * statements for one step run in order on a single superuser connection, and the first one the
 * server refuses ends the test program. The constructor gives the names a suffix that is unique
 * per process and per object, creates the roles, then applies grants() to them. conninfoAs
 * rewrites the superuser's connection string so that a test can log in as one of the roles.
 */
#include "OfficeRoles.h"

#include "PgCluster.h"

#include <DbError.h>
#include <PgConnection.h>

#include <QRegularExpression>
#include <unistd.h>

namespace {

// One connection serves the whole list, so the statements run in order in one session. qFatal ends
// the process, so a refused statement leaves the ones after it unrun.
void run(const QString& conninfo, const QStringList& statements)
{
    PgConnection admin(QStringLiteral("office-roles"), conninfo);
    for (const QString& sql : statements) {
        try {
            admin.execute(sql, {});
        } catch (const DbError& e) {
            qFatal("%s: %s", qPrintable(sql), qPrintable(e.details()));
        }
    }
}

} // namespace

OfficeRoles::OfficeRoles(const QString& superuserConninfo)
    : m_conninfo(superuserConninfo)
{
    // The counter joins the process id so that two objects in one program get distinct names:
    // process 4242's second object makes clerks_4242_2, clerk_4242_2 and estate_users_4242_2.
    static int made = 0;
    const QString suffix = QStringLiteral("_%1_%2").arg(getpid()).arg(++made);
    m_clerks = QStringLiteral("clerks") + suffix;
    m_clerk = QStringLiteral("clerk") + suffix;
    m_users = QStringLiteral("estate_users") + suffix;
    // As the README creates them; the user-management role's password set here rather than typed
    // at psql's \password, and that role made to show it (see PgCluster).
    QStringList statements {QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(m_clerks),
        QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2").arg(m_clerk, m_clerks),
        QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3")
            .arg(m_users, userManagerPassword(), PgCluster::passwordCheckedGroup())};
    // The grants come after the CREATE ROLE statements, because a grant names roles that must
    // already exist.
    statements << grants();
    run(m_conninfo, statements);
}

OfficeRoles::~OfficeRoles()
{
    // The rights in the database go first; a role that still has some cannot be dropped.
    run(m_conninfo,
        {QStringLiteral("DROP OWNED BY %1, %2, %3").arg(m_clerks, m_clerk, m_users),
            QStringLiteral("DROP ROLE %1, %2, %3").arg(m_clerk, m_clerks, m_users)});
}

QStringList OfficeRoles::grants() const
{
    // The revokes must follow the broad grants. ALL TABLES also gives the clerks write rights on
    // tblUser and tblTrail, and the REVOKEs take those back; a grant placed after them would
    // return them. ALL TABLES covers only the tables that exist when the statement runs.
    return {QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
                .arg(m_clerks),
        QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(m_clerks),
        QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON tblUser FROM %1").arg(m_clerks),
        QStringLiteral("REVOKE USAGE ON SEQUENCE tbluser_userkey_seq FROM %1").arg(m_clerks),
        QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON tblTrail FROM %1").arg(m_clerks),
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON tblUser TO %1").arg(m_users),
        QStringLiteral("GRANT USAGE ON SEQUENCE tbluser_userkey_seq TO %1").arg(m_users)};
}

QString OfficeRoles::conninfoAs(const QString& role) const
{
    QString conninfo = m_conninfo;
    // The \b keeps the pattern from matching inside a longer key. For example,
    // "host=/tmp/pgtAb12Cd user=postgres dbname=estate4242_3" becomes "host=/tmp/pgtAb12Cd
    // user=clerk_4242_1 dbname=estate4242_3". A string with no user= is returned unchanged.
    static const QRegularExpression user(QStringLiteral("\\buser=\\S+"));
    conninfo.replace(user, QStringLiteral("user=") + role);
    return conninfo;
}
