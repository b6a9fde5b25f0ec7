/*
 * Starts every workstation program, waits until all of them run, then creates the go file, which
 * releases them together. It then waits for each one in turn and collects what it printed.
 */
#include "Workstations.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>
#include <vector>

QList<WorkstationRun> runTogether(const QString& program, const QList<QStringList>& args, const QString& go)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& a : args) {
        auto p = std::make_unique<QProcess>();
        // Standard error is forwarded to the test's own output, so only standard output is
        // captured.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program, a);
        processes.push_back(std::move(p));
    }
    bool started = true;
    for (const auto& p : processes)
        started = p->waitForStarted() && started;
    // Each opens the database before it waits, so that none has a head start.
    QTest::qWait(300);
    QFile start(go);
    // The go file is made only when all programs started. Otherwise the file is not made, every
    // program is killed, and no exit code is recorded, so each run keeps -1.
    if (started)
        started = start.open(QIODevice::WriteOnly);
    start.close();
    QList<WorkstationRun> runs;
    for (const auto& p : processes) {
        WorkstationRun run;
        if (!started)
            p->kill();
        if (p->waitForFinished(120000) && p->exitStatus() == QProcess::NormalExit && started)
            run.exitCode = p->exitCode();
        run.out = QString::fromUtf8(p->readAllStandardOutput());
        runs << run;
    }
    return runs;
}
