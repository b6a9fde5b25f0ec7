// Starts the throwaway PostgreSQL server that the server half of a test run shares, and stops it
// after the last test: pg_cluster_fixture start|stop FILE, where FILE holds the server's folder.
// Where PostgreSQL is not installed, start writes nothing and succeeds: each test then finds no
// server and skips, as it does when run by hand.
#include "PgCluster.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args[1] != QLatin1String("start") && args[1] != QLatin1String("stop"))) {
        std::fprintf(stderr, "usage: pg_cluster_fixture start|stop FILE\n");
        return 2;
    }
    if (args[1] == QLatin1String("stop")) {
        PgCluster::stopForRun(args[2]);
        return 0;
    }
    QString why;
    if (!PgCluster::startForRun(args[2], &why))
        std::fprintf(stderr, "no shared database server for this run: %s\n", qPrintable(why));
    return 0;
}
