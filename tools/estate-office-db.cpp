// The database tool: makes a new database file for the estate office program.
//
//   estate-office-db create FILE --admin NAME [--demo]
//
// The first super administrator's password is typed twice at the terminal (not shown), or read
// as two lines from standard input when that is not a terminal.

#include "DatabaseCreator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

int usage()
{
    std::fputs("用法: estate-office-db create 文件 --admin 用户名 [--demo]\n"
               "  新建一个数据库文件(含表、查询和第一个超级管理员);--demo 另外填入演示数据。\n"
               "  密码在终端输入两次(不显示),或从标准输入读取两行。\n",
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || args.takeFirst() != QLatin1String("create"))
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
