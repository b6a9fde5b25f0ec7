#pragma once

#include <QString>
#include <QStringList>

// The roles an office sets up on its server, as the README's server section gives them: the
// clerks' group with a clerk in it, who may read the users but not write them, and the small
// user-management role, which may write the users and nothing else and logs in with a password.
// Roles belong to the whole cluster: their names carry the test program's process id, so that
// test programs running side by side do not meet, and they are dropped again at the end.
class OfficeRoles
{
public:
    // Makes the roles and grants them their rights in the database that the connection string
    // (of a superuser) names, which holds the program's tables.
    explicit OfficeRoles(const QString& superuserConninfo);
    ~OfficeRoles();
    OfficeRoles(const OfficeRoles&) = delete;
    OfficeRoles& operator=(const OfficeRoles&) = delete;

    QString clerk() const { return m_clerk; }
    QString userManager() const { return m_users; }
    static QString userManagerPassword() { return QStringLiteral("Us3r-Admin!pw"); }
    // The database's connection string as the role logs in (the password not in it).
    QString conninfoAs(const QString& role) const;

    // The statements the README gives, for these roles' names.
    QStringList grants() const;

private:
    QString m_conninfo;
    QString m_clerks;
    QString m_clerk;
    QString m_users;
};
