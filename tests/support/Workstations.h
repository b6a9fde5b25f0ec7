#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Programs standing for workstations that write to one database at the same moment. Each is
// started with its arguments; once all are running, the file `go` is made, which each of them
// waits for before it begins, so that they set off together.
struct WorkstationRun
{
    int exitCode = -1; // -1 when it did not start or did not finish within two minutes
    QString out; // standard output; standard error goes to the test's own
};

QList<WorkstationRun> runTogether(const QString& program, const QList<QStringList>& args, const QString& go);
