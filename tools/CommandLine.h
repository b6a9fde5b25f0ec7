#pragma once

#include "Command.h"

#include <QList>
#include <QString>
#include <QStringList>

// The tool's command line read against its table of commands.
namespace CommandLine {

// What the arguments after the command's name give, or the line naming what is wrong with them
// ("--months 需要一个不小于 0 的整数"), without the "错误: " in front.
struct Read
{
    Tool::Given given;
    QString fault;
};
Read read(const Tool::Command& command, const QStringList& args);

// The usage of one command: its forms, "用法: estate-office-db …" each, and its lines.
QString usage(const Tool::Command& command);
// Every command's usage, and how to ask for it.
QString usage(const QList<Tool::Command>& commands);
// The forms of every command only, for a command line that names none of them.
QString list(const QList<Tool::Command>& commands);

// Runs the command the arguments name; returns the exit status. Asked for ("--help", "-h",
// "COMMAND --help"), the usage goes to standard output; after a wrong use, the line naming it and
// the command's usage (or the list of commands) go to standard error, with status 2.
int run(const QList<Tool::Command>& commands, const QStringList& args);

} // namespace CommandLine
