// The database tool: makes a new database file for the estate office program, makes one from
// an old installation's database, makes the database on a PostgreSQL server and copies a file's
// rows to it or its rows back into a new file, sets a user's password, prints the bill statements,
// the arrears or the receipts of a database without the desktop program, or records a meter
// reader's sheet of readings.
//
//   estate-office-db create FILE --admin NAME [--demo]
//   estate-office-db create --server CONNINFO --admin NAME
//   estate-office-db copy FILE --server CONNINFO
//   estate-office-db copy --server CONNINFO FILE
//   estate-office-db import OLD.mdb NEW.mdb [--skip-bad-rows]
//   estate-office-db import OLD.mdb --server CONNINFO [--skip-bad-rows]
//   estate-office-db statements FILE [--item 科目] [--name 名字]
//   (statements, arrears, receipts, readings and passwd take --server CONNINFO in place of FILE)
//   estate-office-db passwd FILE NAME
//   estate-office-db arrears FILE [--building 楼号] [--months N]
//   estate-office-db receipts FILE --from yyyy-MM-dd --to yyyy-MM-dd
//   estate-office-db readings FILE SHEET --item 科目 --date yyyy-MM-dd [--collector NAME] [--dry-run]
//                    [--overwrite] [--accept-warnings] [--skip-refused]
//   estate-office-db --help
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

#include "DatabaseCreator.h"
#include "LegacyImport.h"
#include "PasswordReset.h"
#include "ReadingsCommand.h"
#include "ServerDatabase.h"

#include <Arrears.h>
#include <BillStatements.h>
#include <DbError.h>
#include <DbFile.h>
#include <FeeFilter.h>
#include <MoneyText.h>
#include <Payments.h>
#include <clsCurrentDb.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Asked for (--help), the usage goes to standard output and the command succeeds; after a wrong
// use it goes to standard error and the command fails.
int usage(FILE* out = stderr)
{
    std::fputs("用法: estate-office-db create 文件 --admin 用户名 [--demo]\n"
               "  新建一个数据库文件(含表、查询和第一个超级管理员);--demo 另外填入演示数据。\n"
               "  密码在终端输入两次(不显示),或从标准输入读取两行。\n"
               "用法: estate-office-db create --server 连接串 --admin 用户名\n"
               "  在数据库服务器上一个已有的空数据库中建立表、查询和第一个超级管理员。\n"
               "用法: estate-office-db copy 文件 --server 连接串\n"
               "  把数据库文件的全部数据(连同编号)复制到服务器上一个空的数据库;全部成功或什么都不改。\n"
               "用法: estate-office-db copy --server 连接串 文件\n"
               "  把服务器上数据库的全部数据(连同编号)复制到一个新的数据库文件;文件不能已经存在。\n"
               "  复制的是同一时刻的数据;全部写完才出现这个文件,失败时不留下任何文件。\n"
               "  copy 总是从先写的数据库复制到后写的数据库。\n"
               "用法: estate-office-db import 旧文件.mdb 新文件.mdb [--skip-bad-rows]\n"
               "  把旧版程序的数据库(Access 2000 格式)导入一个新的数据库文件,旧文件不会被改动。\n"
               "用法: estate-office-db import 旧文件.mdb --server 连接串 [--skip-bad-rows]\n"
               "  导入到服务器上一个空的数据库;全部成功或什么都不改。\n"
               "  --skip-bad-rows 跳过新数据库不能接受的行(在报告中列出),否则遇到这样的行就停止。\n"
               "用法: estate-office-db statements 文件 [--item 收费项目] [--name 业主名字]\n"
               "  把账单(与\"费用数据查询\"中\"生成账单\"相同)输出到标准输出;\n"
               "  --item 只列该收费项目,--name 只列该业主。数据库文件只读打开,不作任何修改。\n"
               "用法: estate-office-db passwd 文件 用户名\n"
               "  为该用户设定新密码(例如唯一的超级管理员忘了密码时)。\n"
               "  新密码在终端输入两次(不显示),或从标准输入读取两行;只以散列形式保存。\n"
               "用法: estate-office-db arrears 文件 [--building 楼号] [--months N]\n"
               "  列出欠费的住户,每户一行:楼号、房间号、编号、名字、欠费金额、最早欠费月份(yyyy-MM),\n"
               "  以制表符分隔,最后一行为合计;--months 只列最早欠费超过 N 个月的住户。\n"
               "用法: estate-office-db receipts 文件 --from 开始日期 --to 结束日期\n"
               "  列出收款日期在两个日期之间(含)的收据,日期写作 yyyy-MM-dd,每张一行:收据号、收款日期、\n"
               "  楼号、房间号、编号、名字、金额、付款方式、收款人、状态,最后一行为合计(不含作废的收据)。\n"
               "  这两个命令都只读打开数据库文件,输出为 UTF-8 文本,行尾为 CR LF。\n",
        out);
    std::fputs(ReadingsCommand::usage(), out);
    std::fputs("statements、arrears、receipts、readings 和 passwd 也可以用于服务器上的数据库:\n"
               "  把“文件”写作 --server 连接串,例如 --server \"host=db.office dbname=estate\"。\n"
               "用法: estate-office-db --help\n"
               "  显示本说明。\n",
        out);
    return out == stdout ? 0 : 2;
}

bool readLine(bool terminal, const char* prompt, std::string* line)
{
    termios saved {};
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool ok = static_cast<bool>(std::getline(std::cin, *line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return ok;
}

// The password typed twice; false when it was refused, which has been said on standard error.
bool readPasswordTwice(const char* prompt, QString* password)
{
    const bool terminal = isatty(STDIN_FILENO);
    std::string first;
    std::string second;
    if (!readLine(terminal, prompt, &first) || !readLine(terminal, "再输入一次: ", &second)) {
        std::fputs("错误: 需要输入两次密码\n", stderr);
        return false;
    }
    if (first != second) {
        std::fputs("错误: 两次输入的密码不一致\n", stderr);
        return false;
    }
    if (first.empty()) {
        std::fputs("错误: 密码不能为空\n", stderr);
        return false;
    }
    *password = QString::fromStdString(first);
    return true;
}

std::atomic<bool> g_interrupted {false};

void interrupted(int)
{
    g_interrupted = true;
}

int importOldDatabase(QStringList args)
{
    LegacyImport::Options options;
    QStringList paths;
    QString server;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--skip-bad-rows"))
            options.skipBadRows = true;
        else if (a == QLatin1String("--server") && server.isEmpty() && i + 1 < args.size()
            && clsCurrentDb::isServerAddress(args[i + 1]))
            server = args[++i];
        else if (a.startsWith(QLatin1String("--")))
            return usage();
        else
            paths << a;
    }
    if (paths.size() != (server.isEmpty() ? 2 : 1))
        return usage();
    options.oldPath = paths[0];
    // To a server: imported into a new file first, as to a file, whose rows then go to the server
    // in one transaction; the file goes with this folder.
    QTemporaryDir staging;
    options.newPath = server.isEmpty() ? paths[1] : staging.filePath(QStringLiteral("Data.mdb"));
    if (!server.isEmpty() && !staging.isValid()) {
        std::fprintf(stderr, "错误: 无法建立临时文件夹\n");
        return 1;
    }

    // The reading library prints its own warnings on standard error; the user reads our one
    // sentence instead, and the progress goes to the terminal that was there.
    std::fflush(stderr);
    const int terminalFd = dup(STDERR_FILENO);
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (terminalFd >= 0 && quiet >= 0)
        dup2(quiet, STDERR_FILENO);
    if (quiet >= 0)
        ::close(quiet);
    FILE* messages = terminalFd >= 0 ? fdopen(terminalFd, "w") : stderr;
    const bool showProgress = terminalFd >= 0 && isatty(terminalFd);

    // Ctrl+C cancels: the half-built file is removed instead of left behind.
    std::signal(SIGINT, interrupted);
    std::signal(SIGTERM, interrupted);
    options.progress = [&](qint64 done, qint64 total) {
        if (showProgress) {
            std::fprintf(messages, "\r正在导入: %lld / %lld 行", static_cast<long long>(done),
                static_cast<long long>(total));
            std::fflush(messages);
        }
        return !g_interrupted;
    };
    const LegacyImport::Result result = LegacyImport::run(options);
    if (showProgress)
        std::fputs("\n", messages);
    std::fflush(messages);
    if (terminalFd >= 0) {
        dup2(terminalFd, STDERR_FILENO);
        std::fclose(messages);
    }

    if (result.outcome != LegacyImport::Outcome::Imported) {
        QString message = QStringLiteral("错误: ") + result.error;
        if (result.stoppedAtBadRow)
            message += QStringLiteral("(加上 --skip-bad-rows 可以跳过这样的行,并在报告中列出)");
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        return 1;
    }
    if (!server.isEmpty()) {
        QString error;
        if (!ServerDatabase::copyFromFile(options.newPath, server, &error)) {
            std::fprintf(stderr, "错误: %s\n", error.toUtf8().constData());
            return 1;
        }
    }
    const QString done
        = (server.isEmpty()
                  ? QStringLiteral("已把 %1 导入到新数据库 %2\n").arg(options.oldPath, options.newPath)
                  : QStringLiteral("已把 %1 导入到服务器上的数据库\n").arg(options.oldPath))
        + result.report.text() + QLatin1Char('\n');
    std::fputs(done.toUtf8().constData(), stdout);
    return 0;
}

bool openForReport(const QString& path);

int statements(QStringList args)
{
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return usage();
    const QString path = args.takeFirst();
    std::optional<QString> item;
    std::optional<QString> name;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--item") && !args.isEmpty() && !item) {
            item = args.takeFirst();
        } else if (a == QLatin1String("--name") && !args.isEmpty() && !name) {
            name = args.takeFirst();
        } else {
            return usage();
        }
    }
    const FilterCondition filter = item
        ? (name ? FilterCondition::byItemAndName(*item, *name) : FilterCondition::byItem(*item))
        : (name ? FilterCondition::byName(*name) : FilterCondition::none());

    if (!openForReport(path))
        return 1;
    bool written = true;
    try {
        WriteBillStatements(
            clsCurrentDb::shared(), filter,
            [&written](const QString& piece) {
                const QByteArray bytes = piece.toUtf8();
                if (written
                    && std::fwrite(bytes.constData(), 1, bytes.size(), stdout) != std::size_t(bytes.size()))
                    written = false;
            },
            [&written](qint64, qint64) { return written; });
    } catch (const DbError& e) {
        clsCurrentDb::releaseShared();
        std::fprintf(stderr, "错误: %s\n", e.userMessage(QStringLiteral("生成账单")).toUtf8().constData());
        return 1;
    }
    clsCurrentDb::releaseShared();
    if (std::fflush(stdout) != 0 || !written) {
        std::fputs("错误: 账单没有完整写出(输出无法写入)\n", stderr);
        return 1;
    }
    return 0;
}

// Opens the database for reading only, as the report commands do; false after saying why.
bool openForReport(const QString& path)
{
    // Told apart before the engine sees the file: opening a missing file would create it.
    const DbFile::Kind kind
        = clsCurrentDb::isServerAddress(path) ? DbFile::Kind::SQLite : DbFile::probe(path);
    if (kind != DbFile::Kind::SQLite) {
        std::fprintf(stderr, "错误: %s\n", DbFile::problem(kind, path).userMessage().toUtf8().constData());
        return false;
    }
    clsCurrentDb::setReadOnly(true);
    clsCurrentDb::setLocator([path] { return path; });
    return true;
}

// Writes the lines in UTF-8 with CR LF line ends; false when standard output took not all of them.
bool writeLines(const QStringList& lines)
{
    bool written = true;
    for (const QString& line : lines) {
        const QByteArray bytes = (line + QStringLiteral("\r\n")).toUtf8();
        written
            = written && std::fwrite(bytes.constData(), 1, bytes.size(), stdout) == std::size_t(bytes.size());
    }
    if (std::fflush(stdout) != 0 || !written) {
        std::fputs("错误: 列表没有完整写出(输出无法写入)\n", stderr);
        return false;
    }
    return true;
}

int arrears(QStringList args)
{
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return usage();
    const QString path = args.takeFirst();
    Arrears::Filter filter;
    bool building = false;
    bool months = false;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--building") && !args.isEmpty() && !building) {
            filter.building = args.takeFirst();
            building = true;
        } else if (a == QLatin1String("--months") && !args.isEmpty() && !months) {
            bool number = false;
            filter.olderThanMonths = args.takeFirst().toInt(&number);
            if (!number || filter.olderThanMonths < 0)
                return usage();
            months = true;
        } else {
            return usage();
        }
    }
    if (!openForReport(path))
        return 1;
    QStringList lines;
    try {
        const std::optional<Arrears::List> list
            = Arrears::compute(clsCurrentDb::shared(), filter, QDate::currentDate());
        for (const Arrears::Household& h : list->households) {
            lines << QStringList {h.building, h.room, h.number, h.name, MoneyText::figures(h.owed),
                ChargeLedger::monthKey(h.oldest())}
                         .join(QLatin1Char('\t'));
        }
        lines << QStringLiteral("合计\t") + MoneyText::figures(list->total);
    } catch (const DbError& e) {
        clsCurrentDb::releaseShared();
        std::fprintf(stderr, "错误: %s\n", e.userMessage(QStringLiteral("欠费查询")).toUtf8().constData());
        return 1;
    }
    clsCurrentDb::releaseShared();
    return writeLines(lines) ? 0 : 1;
}

int receipts(QStringList args)
{
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return usage();
    const QString path = args.takeFirst();
    QDate from;
    QDate to;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if ((a == QLatin1String("--from") || a == QLatin1String("--to")) && !args.isEmpty()) {
            QDate& day = a == QLatin1String("--from") ? from : to;
            if (day.isValid())
                return usage();
            day = QDate::fromString(args.takeFirst(), QStringLiteral("yyyy-MM-dd"));
            if (!day.isValid()) {
                std::fputs("错误: 日期应写作 yyyy-MM-dd,例如 2026-12-01\n", stderr);
                return 2;
            }
        } else {
            return usage();
        }
    }
    if (!from.isValid() || !to.isValid())
        return usage();
    if (!openForReport(path))
        return 1;
    QStringList lines;
    try {
        qint64 total = 0;
        for (const Payments::Receipt& r : Payments::between(clsCurrentDb::shared(), from, to)) {
            lines << QStringList {r.number, r.paidOn.toString(QStringLiteral("yyyy-MM-dd")), r.building,
                r.room, r.ownerNo, r.ownerName, MoneyText::figures(r.amount), r.method, r.collector,
                r.voided ? QStringLiteral("已作废") : QString()}
                         .join(QLatin1Char('\t'));
            if (!r.voided)
                total += r.amount;
        }
        lines << QStringLiteral("合计\t") + MoneyText::figures(total);
    } catch (const DbError& e) {
        clsCurrentDb::releaseShared();
        std::fprintf(stderr, "错误: %s\n", e.userMessage(QStringLiteral("收据查询")).toUtf8().constData());
        return 1;
    }
    clsCurrentDb::releaseShared();
    return writeLines(lines) ? 0 : 1;
}

int createDatabase(QStringList args)
{
    if (args.isEmpty())
        return usage();
    DatabaseCreator::Options options;
    QString server;
    if (args.first() == QLatin1String("--server")) {
        args.takeFirst();
        if (args.isEmpty())
            return usage();
        server = args.takeFirst();
    } else {
        options.path = args.takeFirst();
    }
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--demo")) {
            options.demo = true;
        } else if (a == QLatin1String("--admin") && !args.isEmpty()) {
            options.adminName = args.takeFirst();
        } else {
            return usage();
        }
    }
    if (options.adminName.isEmpty())
        return usage();
    if (!server.isEmpty()) {
        if (options.demo)
            return usage();
        if (!readPasswordTwice("密码: ", &options.adminPassword))
            return 1;
        QString error;
        if (!ServerDatabase::create(server, options.adminName, options.adminPassword, &error)) {
            std::fprintf(stderr, "错误: %s\n", error.toUtf8().constData());
            return 1;
        }
        std::fprintf(stdout, "已在服务器上创建数据库\n");
        return 0;
    }

    // Refused before the password is asked for; the creator checks again when it links the file.
    if (QFileInfo::exists(options.path) || QFileInfo(options.path).isSymLink()) {
        std::fprintf(stderr, "错误: 文件已经存在,不会覆盖: %s\n", options.path.toUtf8().constData());
        return 1;
    }

    if (!readPasswordTwice("密码: ", &options.adminPassword))
        return 1;

    QString error;
    if (!DatabaseCreator::create(options, &error)) {
        std::fprintf(stderr, "错误: %s\n", error.toUtf8().constData());
        return 1;
    }
    std::fprintf(stdout, "已创建数据库 %s\n", options.path.toUtf8().constData());
    return 0;
}

// From the server to a new file.
int copyFromServer(const QString& conninfo, const QString& path)
{
    QString error;
    if (!ServerDatabase::copyToFile(conninfo, path, &error)) {
        std::fprintf(stderr, "错误: %s\n", error.toUtf8().constData());
        return 1;
    }
    std::fprintf(stdout, "已把服务器上的数据库复制到 %s\n", path.toUtf8().constData());
    return 0;
}

// The direction is the order of the two: copy FROM TO.
int copyDatabase(const QStringList& args)
{
    if (args.size() != 3)
        return usage();
    if (args[0] == QLatin1String("--server") && !args[2].startsWith(QLatin1String("--")))
        return copyFromServer(args[1], args[2]);
    if (args[0].startsWith(QLatin1String("--")) || args[1] != QLatin1String("--server"))
        return usage();
    const QString& path = args[0];
    const DbFile::Kind kind = DbFile::probe(path);
    if (kind != DbFile::Kind::SQLite) {
        std::fprintf(stderr, "错误: %s\n", DbFile::problem(kind, path).userMessage().toUtf8().constData());
        return 1;
    }
    QString error;
    if (!ServerDatabase::copyFromFile(path, args[2], &error)) {
        std::fprintf(stderr, "错误: %s\n", error.toUtf8().constData());
        return 1;
    }
    std::fprintf(stdout, "已把 %s 复制到服务器\n", path.toUtf8().constData());
    return 0;
}

int setPassword(const QStringList& args)
{
    if (args.size() != 2 || args[0].startsWith(QLatin1String("--"))
        || args[1].startsWith(QLatin1String("--")))
        return usage();
    const QString& path = args[0];
    const QString& userName = args[1];
    // A file that is no database is refused before the password is asked for.
    const DbFile::Kind kind
        = clsCurrentDb::isServerAddress(path) ? DbFile::Kind::SQLite : DbFile::probe(path);
    if (kind != DbFile::Kind::SQLite) {
        std::fprintf(stderr, "错误: %s\n", DbFile::problem(kind, path).userMessage().toUtf8().constData());
        return 1;
    }
    QString password;
    if (!readPasswordTwice("新密码: ", &password))
        return 1;
    QString error;
    if (!PasswordReset::run(path, userName, password, &error)) {
        std::fprintf(stderr, "错误: %s\n", error.toUtf8().constData());
        return 1;
    }
    std::fprintf(stdout, "已修改用户 %s 的密码\n", userName.toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h")))
        return usage(stdout);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QLatin1String("create"))
        return createDatabase(args);
    if (command == QLatin1String("copy"))
        return copyDatabase(args);
    if (command == QLatin1String("import"))
        return importOldDatabase(args);
    // The commands that read or write an office's records take a server database in place of the
    // file: `--server CONNINFO` where the file would be named.
    static const QStringList onEither {QStringLiteral("statements"), QStringLiteral("arrears"),
        QStringLiteral("receipts"), QStringLiteral("readings"), QStringLiteral("passwd")};
    if (onEither.contains(command) && args.size() >= 2 && args[0] == QLatin1String("--server")) {
        if (!clsCurrentDb::isServerAddress(args[1]))
            return usage();
        args.removeFirst();
    }
    if (command == QLatin1String("statements"))
        return statements(args);
    if (command == QLatin1String("passwd"))
        return setPassword(args);
    if (command == QLatin1String("arrears"))
        return arrears(args);
    if (command == QLatin1String("receipts"))
        return receipts(args);
    if (command == QLatin1String("readings"))
        return ReadingsCommand::run(args);
    return usage();
}
