// One workstation of the sharing test: writes `count` charges, each in a statement of its own,
// through the program's gateway, as fast as it can.
#include <clsCurrentDb.h>

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const QString path = args[1];
    const int count = args[2].toInt();
    const int member = args[3].toInt();
    clsCurrentDb::setLocator([path] { return path; });
    try {
        for (int i = 0; i < count; ++i) {
            clsCurrentDb::shared().ExeSql(QStringLiteral("INSERT INTO tblAccount (MemberID, SubjectID, "
                                                         "isCount, isDate, 收款人) VALUES (?, 1, ?, ?, ?)"),
                {member, i, QStringLiteral("2007-03-05 10:00:00"), QStringLiteral("工作站%1").arg(member)});
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.userMessage().toUtf8().constData());
        return 1;
    }
    clsCurrentDb::releaseShared();
    return 0;
}
