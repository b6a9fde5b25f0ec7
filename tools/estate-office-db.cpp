// The database tool: makes a new database file for the estate office program, and prints the
// bill statements of a database without the desktop program.
//
//   estate-office-db create FILE --admin NAME [--demo]
//   estate-office-db statements FILE [--item 科目] [--name 名字]
//
// For create, the first super administrator's password is typed twice at the terminal (not
// shown), or read as two lines from standard input when that is not a terminal. statements
// writes the same text as the fee query's "生成账单" for the same filter, in UTF-8 with CR LF
// line ends, to standard output; it opens the file for reading only.

#include "DatabaseCreator.h"

#include <BillStatements.h>
#include <DbError.h>
#include <DbFile.h>
#include <FeeFilter.h>
#include <clsCurrentDb.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

int usage()
{
    std::fputs("用法: estate-office-db create 文件 --admin 用户名 [--demo]\n"
               "  新建一个数据库文件(含表、查询和第一个超级管理员);--demo 另外填入演示数据。\n"
               "  密码在终端输入两次(不显示),或从标准输入读取两行。\n"
               "用法: estate-office-db statements 文件 [--item 收费项目] [--name 业主名字]\n"
               "  把账单(与\"费用数据查询\"中\"生成账单\"相同)输出到标准输出;\n"
               "  --item 只列该收费项目,--name 只列该业主。数据库文件只读打开,不作任何修改。\n",
        stderr);
    return 2;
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

    // Told apart before the engine sees the file: opening a missing file would create it.
    const DbFile::Kind kind = DbFile::probe(path);
    if (kind != DbFile::Kind::SQLite) {
        std::fprintf(
            stderr, "错误: %s: %s\n", DbFile::describe(kind).toUtf8().constData(), path.toUtf8().constData());
        return 1;
    }

    clsCurrentDb::setReadOnly(true);
    clsCurrentDb::setLocator([path] { return path; });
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

int create(QStringList args)
{
    if (args.isEmpty())
        return usage();

    DatabaseCreator::Options options;
    options.path = args.takeFirst();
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

    // Refused before the password is asked for; the creator checks again when it links the file.
    if (QFileInfo::exists(options.path) || QFileInfo(options.path).isSymLink()) {
        std::fprintf(stderr, "错误: 文件已经存在,不会覆盖: %s\n", options.path.toUtf8().constData());
        return 1;
    }

    const bool terminal = isatty(STDIN_FILENO);
    std::string first;
    std::string second;
    if (!readLine(terminal, "密码: ", &first) || !readLine(terminal, "再输入一次: ", &second)) {
        std::fputs("错误: 需要输入两次密码\n", stderr);
        return 1;
    }
    if (first != second) {
        std::fputs("错误: 两次输入的密码不一致\n", stderr);
        return 1;
    }
    if (first.empty()) {
        std::fputs("错误: 密码不能为空\n", stderr);
        return 1;
    }
    options.adminPassword = QString::fromStdString(first);

    QString error;
    if (!DatabaseCreator::create(options, &error)) {
        std::fprintf(stderr, "错误: %s\n", error.toUtf8().constData());
        return 1;
    }
    std::fprintf(stdout, "已创建数据库 %s\n", options.path.toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QLatin1String("create"))
        return create(args);
    if (command == QLatin1String("statements"))
        return statements(args);
    return usage();
}
