/*
 * Runs a program to its end, as a person would run it: the input is written to standard input,
 * then standard output and standard error are collected. The process is killed after two minutes.
 */
#include "ToolRun.h"

#include <QDir>
#include <QProcess>

ToolRun ToolRun::run(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(program, args);
    ToolRun r;
    if (!p.waitForStarted()) {
        r.err = p.errorString();
        return r;
    }
    p.write(input);
    // Closing the write channel gives the program end of input, so one that reads standard input
    // until it ends does not wait forever.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("the program did not finish");
        return r;
    }
    // A crash counts as -1, the same as failing to start or timing out, so a caller's "exitCode >
    // 0" check catches only a deliberate refusal.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.outBytes = p.readAllStandardOutput();
    r.out = QString::fromUtf8(r.outBytes);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}
