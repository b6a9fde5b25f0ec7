#pragma once

#include <QString>
#include <QStringList>

// The command line of estate-office-web:
//   estate-office-web FILE [--listen ADDRESS:PORT] [--behind-tls]
//   estate-office-web --server CONNINFO [--listen ADDRESS:PORT] [--behind-tls]
namespace WebOptions {

struct Options
{
    QString database; // the file, or the server's connection string
    bool onServer = false;
    QString host = QStringLiteral("127.0.0.1");
    int port = 8080;
    bool behindTls = false;
    bool help = false;
};

// What the arguments (without the program's name) give, or the one line naming what is wrong
// with them, in `fault`.
struct Read
{
    Options options;
    QString fault;
};
Read read(const QStringList& args);

QString usage();

} // namespace WebOptions
