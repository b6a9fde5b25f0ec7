// The database tool: makes a new database file for the estate office program, makes one from
// an old installation's database, makes the database on a PostgreSQL server and copies a file's
// rows to it or its rows back into a new file, sets a user's password, prints the bill statements,
// the arrears or the receipts of a database without the desktop program, or records a meter
// reader's sheet of readings or a sheet of residents, splits a shared meter's month among the
// households, or gives a household a new code for the residents' web page. "estate-office-db
// --help" lists every command with its usage.
//
// For create, the first super administrator's password, and for passwd the user's new one, is
// typed twice at the terminal (not shown), or read as two lines from standard input when that is
// not a terminal. copy goes from the first database named to the second: a file to an empty
// server database, or the server database to a new file, which must not exist yet. The new file
// holds the server's rows as they stood at one moment, with every ID, in the current layout, and
// the desktop program opens it like any database file. statements writes the same text as the fee
// query's "生成账单" for the same filter, in UTF-8 with CR LF line ends, to standard output; it
// opens the file for reading only. arrears and receipts write the households that owe and the
// receipts of a period the same way, one tab-separated line each and a last line with the total,
// for office automation.

#include "CommandLine.h"
#include "DatabaseCommands.h"
#include "ReadingsCommand.h"
#include "ReportCommands.h"
#include "ResidentsCommand.h"
#include "SplitCommand.h"

#include <clsCurrentDb.h>

#include <QCoreApplication>
#include <QSysInfo>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // What the tool writes is recorded in the database's trail as the tool's, run by this login on
    // this machine.
    const QString login = QString::fromLocal8Bit(qgetenv("USER")).trimmed();
    clsCurrentDb::setWorker(
        QStringLiteral("数据库工具") + (login.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(login)),
        QSysInfo::machineHostName());
    // The commands in the order the usage lists them.
    const QList<Tool::Command> commands {
        DatabaseCommands::createCommand(),
        DatabaseCommands::copyCommand(),
        DatabaseCommands::importCommand(),
        ReportCommands::statementsCommand(),
        DatabaseCommands::passwdCommand(),
        DatabaseCommands::accessCodeCommand(),
        ReportCommands::arrearsCommand(),
        ReportCommands::receiptsCommand(),
        ReportCommands::balancesCommand(),
        ReportCommands::historyCommand(),
        ReportCommands::checkCommand(),
        ReadingsCommand::command(),
        ResidentsCommand::command(),
        SplitCommand::command(),
    };
    return CommandLine::run(commands, app.arguments().mid(1));
}
