/*
 * Builds the five database-wide commands (create, copy, import, passwd, access-code). Each command
 * pairs its help text and its argument and option tables, and sometimes a check, with a run
 * function in the anonymous namespace. A run function reads its Tool::Given, asks for a password
 * through readPasswordTwice where one is needed, and calls the matching library (DatabaseCreator,
 * ServerDatabase, LegacyImport, PasswordReset, AccessCode). On success it prints a line to
 * standard output and returns Tool::Done; otherwise it returns what ToolOutput::error returns.
 * Import also shares the process-wide g_interrupted flag with its signal handler, and points
 * clsCurrentDb's shared connection at the new database for the balance credits.
 */
#include "DatabaseCommands.h"

#include "ToolDatabase.h"
#include "ToolOutput.h"

#include "DatabaseCreator.h"
#include "LegacyImport.h"
#include "PasswordReset.h"
#include <ServerDatabase.h>

#include <AccessCode.h>
#include <Balances.h>
#include <DatabaseLocation.h>
#include <DbError.h>
#include <HouseholdSearch.h>
#include <clsCurrentDb.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace DatabaseCommands {

namespace {

using Tool::Option;

// Reads one line from standard input into *line and returns false at end of input. On a terminal,
// the prompt goes to standard error so standard output carries only results, and echo is off while
// the user types.
bool readLine(bool terminal, const char* prompt, std::string* line)
{
    termios saved {};
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        // saved keeps the terminal's settings so that exactly these are put back after the read,
        // whatever was typed.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards anything typed before the prompt, so stray keystrokes do not
        // become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool ok = static_cast<bool>(std::getline(std::cin, *line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // Echo was off, so the Enter the user pressed left no newline; this one ends the prompt's
        // line.
        std::fputs("\n", stderr);
    }
    // Input piped from a file with CRLF endings would otherwise keep the '\r' as the password's
    // last character.
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return ok;
}

// The password typed twice; false when it was refused, which has been said on standard error.
bool readPasswordTwice(const char* prompt, QString* password)
{
    // Not a terminal: the two lines come from a pipe, with no prompts and no change to echo.
    const bool terminal = isatty(STDIN_FILENO);
    std::string first;
    std::string second;
    // Both lines are read before any comparison, so input with only one line is reported as too
    // short rather than as a mismatch.
    if (!readLine(terminal, prompt, &first) || !readLine(terminal, "再输入一次: ", &second)) {
        ToolOutput::error(QStringLiteral("需要输入两次密码"));
        return false;
    }
    if (first != second) {
        ToolOutput::error(QStringLiteral("两次输入的密码不一致"));
        return false;
    }
    // Checked after the comparison, so two empty lines are refused as an empty password.
    if (first.empty()) {
        ToolOutput::error(QStringLiteral("密码不能为空"));
        return false;
    }
    *password = QString::fromStdString(first);
    return true;
}

// A file that is not the program's database is refused before anything is asked or read.
bool isOurDatabase(const QString& path)
{
    // DatabaseLocation decides whether the path opens as the program's database; its problem
    // carries the message shown to the user.
    const DatabaseLocation at = DatabaseLocation::of(path);
    if (at.opens())
        return true;
    ToolOutput::error(at.problem().userMessage());
    return false;
}

// With --server, argument 0 is a connection string and goes to ServerDatabase::create. Otherwise
// it is a file path, which is checked for an existing file before the password is asked for.
int create(const Tool::Given& given)
{
    DatabaseCreator::Options options;
    options.adminName = given.text(QStringLiteral("--admin"));
    options.demo = given.has(QStringLiteral("--demo"));
    // --demo never reaches this branch, because createCommand's check refuses it with --server.
    if (given.onServer(0)) {
        if (!readPasswordTwice("密码: ", &options.adminPassword))
            return Tool::Failed;
        QString error;
        if (!ServerDatabase::create(given.argument(0), options.adminName, options.adminPassword, &error))
            return ToolOutput::error(error);
        std::fprintf(stdout, "已在服务器上创建数据库\n");
        return Tool::Done;
    }
    options.path = given.argument(0);

    // Refused before the password is asked for; the creator checks again when it links the file.
    if (QFileInfo::exists(options.path) || QFileInfo(options.path).isSymLink())
        return ToolOutput::error(QStringLiteral("文件已经存在,不会覆盖: ") + options.path);
    if (!readPasswordTwice("密码: ", &options.adminPassword))
        return Tool::Failed;
    QString error;
    if (!DatabaseCreator::create(options, &error))
        return ToolOutput::error(error);
    // toUtf8 because the path may hold Chinese characters and printf takes bytes.
    std::fprintf(stdout, "已创建数据库 %s\n", options.path.toUtf8().constData());
    return Tool::Done;
}

// The direction is the order of the two: copy FROM TO.
int copy(const Tool::Given& given)
{
    // The side that has --server sets the direction: server first copies to the file in argument
    // 1, file first copies to the server. copyCommand's check ensures exactly one side is a
    // server.
    QString error;
    if (given.onServer(0)) {
        const QString path = given.argument(1);
        if (!ServerDatabase::copyToFile(given.argument(0), path, &error))
            return ToolOutput::error(error);
        std::fprintf(stdout, "已把服务器上的数据库复制到 %s\n", path.toUtf8().constData());
        return Tool::Done;
    }
    const QString path = given.argument(0);
    // The source file is confirmed to be a file before anything on the server is touched.
    const DatabaseLocation file = DatabaseLocation::ofFile(path);
    if (!file.isFile())
        return ToolOutput::error(file.problem().userMessage());
    if (!ServerDatabase::copyFromFile(path, given.argument(1), &error))
        return ToolOutput::error(error);
    std::fprintf(stdout, "已把 %s 复制到服务器\n", path.toUtf8().constData());
    return Tool::Done;
}

// Set by the SIGINT/SIGTERM handler and read by the import's progress callback. It is atomic so
// that the write made inside the handler is seen by the callback.
std::atomic<bool> g_interrupted {false};

// Only sets the flag. The process keeps running, so the import can stop at its next progress call
// and remove its half-built file.
void interrupted(int)
{
    g_interrupted = true;
}

// Imports an old .mdb into a new file. For a server, the new file is a temporary Data.mdb that
// ServerDatabase::copyFromFile then loads. Afterwards, balance credits are taken once on whichever
// database was made.
int importOld(const Tool::Given& given)
{
    LegacyImport::Options options;
    options.skipBadRows = given.has(QStringLiteral("--skip-bad-rows"));
    options.oldPath = given.argument(0);
    const bool toServer = given.onServer(1);
    const QString server = toServer ? given.argument(1) : QString();
    // To a server: imported into a new file first, as to a file, whose rows then go to the server
    // in one transaction; the file goes with this folder.
    QTemporaryDir staging;
    options.newPath = toServer ? staging.filePath(QStringLiteral("Data.mdb")) : given.argument(1);
    // Validity matters only when the staging folder is used; a file import never touches it.
    if (toServer && !staging.isValid())
        return ToolOutput::error(QStringLiteral("无法建立临时文件夹"));

    // The reading library prints its own warnings on standard error; the user reads our one
    // sentence instead, and the progress goes to the terminal that was there.
    std::fflush(stderr);
    // terminalFd keeps the original standard error, so progress and messages still reach the user
    // while descriptor 2 points at /dev/null.
    const int terminalFd = dup(STDERR_FILENO);
    const int quiet = ::open("/dev/null", O_WRONLY);
    // Redirected only when both descriptors exist; if dup failed, standard error stays as it was
    // and messages falls back to stderr.
    if (terminalFd >= 0 && quiet >= 0)
        dup2(quiet, STDERR_FILENO);
    if (quiet >= 0)
        ::close(quiet);
    FILE* messages = terminalFd >= 0 ? fdopen(terminalFd, "w") : stderr;
    // Progress is shown only on a terminal, so a log file receiving standard error gets no lines
    // of '\r' updates.
    const bool showProgress = terminalFd >= 0 && isatty(terminalFd);

    // Ctrl+C cancels: the half-built file is removed instead of left behind.
    std::signal(SIGINT, interrupted);
    std::signal(SIGTERM, interrupted);
    // Returning false once g_interrupted is set is how Ctrl+C reaches LegacyImport::run. The '\r'
    // rewrites the same line, e.g. "正在导入: 1200 / 5000 行".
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
    // fd 2 is restored before fclose, because closing messages also closes terminalFd, which dup2
    // needs as its source.
    if (terminalFd >= 0) {
        dup2(terminalFd, STDERR_FILENO);
        std::fclose(messages);
    }

    // stoppedAtBadRow adds the hint to rerun with --skip-bad-rows.
    if (result.outcome != LegacyImport::Outcome::Imported) {
        QString message = result.error;
        if (result.stoppedAtBadRow)
            message += QStringLiteral("(加上 --skip-bad-rows 可以跳过这样的行,并在报告中列出)");
        return ToolOutput::error(message);
    }
    // Reached only after a complete import, so the server receives either all the imported rows or
    // nothing from this step.
    if (toServer) {
        QString error;
        if (!ServerDatabase::copyFromFile(options.newPath, server, &error))
            return ToolOutput::error(error);
    }
    // Readings below the one before in the old records credit their households' balances, so that
    // what each owes once its balance is counted is what its statements bill.
    int credited = 0;
    // The locator points clsCurrentDb's shared connection at the new database, and releaseShared
    // runs on both the success and the DbError path, so the connection is not held after this
    // block.
    try {
        const QString location = toServer ? server : options.newPath;
        clsCurrentDb::setLocator([location] { return location; });
        credited = Balances::takeCreditsOnce(clsCurrentDb::shared(), QDate::currentDate());
        clsCurrentDb::releaseShared();
    } catch (const DbError& e) {
        clsCurrentDb::releaseShared();
        return ToolOutput::error(e.userMessage(QStringLiteral("计入冲抵")));
    }
    // The report text always follows. The credit line appears only when credited > 0, e.g.
    // "读数低于上次的收费转入预存款: 3 户…".
    const QString done
        = (toServer ? QStringLiteral("已把 %1 导入到服务器上的数据库\n").arg(options.oldPath)
                    : QStringLiteral("已把 %1 导入到新数据库 %2\n").arg(options.oldPath, options.newPath))
        + result.report.text() + QLatin1Char('\n')
        + (credited > 0 ? QStringLiteral("读数低于上次的收费转入预存款: %1 户(用 check 命令列出,核对是否换表)\n").arg(credited)
                        : QString());
    std::fputs(done.toUtf8().constData(), stdout);
    return Tool::Done;
}

// Runs in this order: the path is confirmed as our database, then permission to change passwords
// is checked, and only then is the new password asked for. A refused request therefore never
// prompts.
int passwd(const Tool::Given& given)
{
    const QString path = given.argument(0);
    const QString userName = given.argument(1);
    if (!isOurDatabase(path))
        return Tool::Failed;
    QString error;
    if (!PasswordReset::mayChangePasswords(path, &error))
        return ToolOutput::error(error);
    QString password;
    if (!readPasswordTwice("新密码: ", &password))
        return Tool::Failed;
    if (!PasswordReset::run(path, userName, password, &error))
        return ToolOutput::error(error);
    std::fprintf(stdout, "已修改用户 %s 的密码\n", userName.toUtf8().constData());
    return Tool::Done;
}

// Narrows the households in the room to exactly one, optionally by owner number, then renews that
// household's code and prints it once.
int accessCode(const Tool::Given& given)
{
    const QString path = given.argument(0);
    if (!ToolDatabase::open(path, false))
        return Tool::Failed;
    const QString building = given.text(QStringLiteral("--building")).trimmed();
    const QString room = given.text(QStringLiteral("--room")).trimmed();
    const QString owner = given.text(QStringLiteral("--owner")).trimmed();
    const ToolDatabase::Release release;
    try {
        clsCurrentDb& db = clsCurrentDb::shared();
        QList<HouseholdSearch::Found> found = HouseholdSearch::inRoom(db, building, room);
        // The owner number is compared without regard to letter case, so "a12" picks the household
        // numbered "A12".
        if (!owner.isEmpty()) {
            QList<HouseholdSearch::Found> chosen;
            for (const HouseholdSearch::Found& f : found) {
                if (f.names.number.compare(owner, Qt::CaseInsensitive) == 0)
                    chosen << f;
            }
            found = chosen;
        }
        if (found.isEmpty()) {
            return ToolOutput::error(owner.isEmpty()
                    ? QStringLiteral("%1 %2 没有住户").arg(building, room)
                    : QStringLiteral("%1 %2 没有业主编号为“%3”的住户").arg(building, room, owner));
        }
        // Several households and no distinguishing --owner: their labels are listed, joined by
        // "、", so the user can choose.
        if (found.size() > 1) {
            QStringList labels;
            for (const HouseholdSearch::Found& f : found)
                labels << f.label();
            return ToolOutput::error(QStringLiteral("%1 %2 有 %3 户住户(%4),请用 --owner 编号 指明是哪一户")
                                         .arg(building, room)
                                         .arg(found.size())
                                         .arg(labels.join(QStringLiteral("、"))));
        }
        // The renewal is recorded as "estate-office-db", followed by " (name)" when the USER
        // environment variable is set and not empty.
        const char* user = std::getenv("USER");
        const QString by = QStringLiteral("estate-office-db")
            + (user && *user ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(user)) : QString());
        const QString code = AccessCode::renew(db, found.first().member, by, QDateTime::currentDateTime());
        // The code goes out this once, on a line of its own, for whoever hands it over.
        ToolOutput::line(
            QStringLiteral("%1 的新住户查询码(只显示这一次,原来的查询码已失效):").arg(found.first().label()));
        ToolOutput::line(code);
        // Flushed right away so the code is on standard output before anything else can happen.
        std::fflush(stdout);
    } catch (const DbError& e) {
        return ToolOutput::error(e.userMessage(QStringLiteral("生成住户查询码")));
    }
    return Tool::Done;
}

} // namespace

Tool::Command createCommand()
{
    Tool::Command c;
    c.name = QStringLiteral("create");
    c.help = QStringLiteral(
        "  新建一个数据库文件(含表、查询和第一个超级管理员);--demo 另外填入演示数据。\n"
        "  密码在终端输入两次(不显示),或从标准输入读取两行。已有的文件不会被覆盖。\n"
        "  用于服务器时,在服务器上一个已有的空数据库中建立表、查询和第一个超级管理员(不加 --demo)。\n");
    c.arguments = {{QStringLiteral("文件"), true}};
    c.options = {{QStringLiteral("--admin"), Option::Kind::Text, QStringLiteral("用户名"), true},
        {QStringLiteral("--demo"), Option::Kind::Flag, {}, false}};
    // A non-empty string refuses the command line with that message; here it refuses --demo
    // together with a server.
    c.check = [](const Tool::Given& given) {
        return given.onServer(0) && given.has(QStringLiteral("--demo"))
            ? QStringLiteral("--demo 只能用于数据库文件,服务器上的数据库不填入演示数据")
            : QString();
    };
    c.run = create;
    return c;
}

Tool::Command copyCommand()
{
    Tool::Command c;
    c.name = QStringLiteral("copy");
    // Only two forms: the file first or the server first. The check below rejects two files or two
    // servers.
    c.forms = {QStringLiteral("文件 --server 连接串"), QStringLiteral("--server 连接串 文件")};
    c.help = QStringLiteral("  copy 总是从先写的数据库复制到后写的数据库,连同编号复制全部数据。\n"
                            "  复制到服务器: 服务器上的数据库必须是空的;全部成功或什么都不改。\n"
                            "  复制到文件: 文件不能已经存在;复制的是同一时刻的数据,全部写完才出现这个文件,\n"
                            "  失败时不留下任何文件。\n");
    c.arguments = {{QStringLiteral("复制的来源"), true}, {QStringLiteral("复制的目标"), true}};
    // Equal onServer values mean both are files or both are servers; either way, copy refuses.
    c.check = [](const Tool::Given& given) {
        return given.onServer(0) == given.onServer(1)
            ? QStringLiteral("copy 需要一个数据库文件和一个服务器上的数据库(--server 连接串)")
            : QString();
    };
    c.run = copy;
    return c;
}

Tool::Command importCommand()
{
    Tool::Command c;
    c.name = QStringLiteral("import");
    c.forms = {QStringLiteral("旧文件.mdb 新文件.mdb [--skip-bad-rows]"),
        QStringLiteral("旧文件.mdb --server 连接串 [--skip-bad-rows]")};
    c.help = QStringLiteral(
        "  把旧版程序的数据库(Access 2000 格式)导入一个新的数据库文件,或服务器上一个空的数据库;\n"
        "  旧文件不会被改动,新数据库全部成功或什么都不留下。\n"
        "  --skip-bad-rows 跳过新数据库不能接受的行(在报告中列出),否则遇到这样的行就停止。\n");
    // Only the second argument, the new database, may be a server, since the run function checks
    // onServer(1).
    c.arguments = {{QStringLiteral("旧文件.mdb"), false}, {QStringLiteral("新文件.mdb"), true}};
    c.options = {{QStringLiteral("--skip-bad-rows"), Option::Kind::Flag, {}, false}};
    c.run = importOld;
    return c;
}

Tool::Command passwdCommand()
{
    Tool::Command c;
    c.name = QStringLiteral("passwd");
    c.help = QStringLiteral("  为该用户设定新密码(例如唯一的超级管理员忘了密码时)。\n"
                            "  新密码在终端输入两次(不显示),或从标准输入读取两行;只以散列形式保存。\n");
    c.arguments = {{QStringLiteral("文件"), true}, {QStringLiteral("用户名"), false}};
    c.run = passwd;
    return c;
}

Tool::Command accessCodeCommand()
{
    Tool::Command c;
    c.name = QStringLiteral("access-code");
    c.help = QStringLiteral(
        "  为这个楼号、房间号的住户生成新的住户查询码(住户在手机上查看本户账单用),原来的查询码随即失效;\n"
        "  新查询码只在这里显示一次,数据库中只保存它的散列。\n"
        "  房间里登记了不止一户住户时,用 --owner 指明业主编号。\n");
    c.arguments = {{QStringLiteral("文件"), true}};
    // --building and --room are required; --owner is needed only when the room holds more than one
    // household.
    c.options = {{QStringLiteral("--building"), Option::Kind::Text, QStringLiteral("楼号"), true},
        {QStringLiteral("--room"), Option::Kind::Text, QStringLiteral("房间号"), true},
        {QStringLiteral("--owner"), Option::Kind::Text, QStringLiteral("业主编号"), false}};
    c.run = accessCode;
    return c;
}

} // namespace DatabaseCommands
