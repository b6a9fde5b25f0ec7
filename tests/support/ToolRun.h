#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A command-line program run as a person runs it: arguments, standard input, and what it printed.
struct ToolRun
{
    int exitCode = -1; // -1 when it did not start, crashed or did not finish within two minutes
    QByteArray outBytes;
    QString out; // standard output as UTF-8 text
    QString err;

    static ToolRun run(const QString& program, const QStringList& args, const QByteArray& input = {});
};

// What a folder holds, hidden files included: a test that must leave nothing behind compares it.
QStringList folderEntries(const QString& folder);
