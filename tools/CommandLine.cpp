/*
 * Checks a command line against one Tool::Command entry and either runs that command's work or
 * prints its usage. run() takes the first word as the command, answers --help or -h anywhere with
 * usage on stdout, and otherwise passes the rest to read(). read() fills Tool::Given from
 * positional arguments, "--server" database arguments and typed options, and stops at the first
 * fault. A fault goes to stderr as one "错误:" line followed by the command's usage, with status
 * WrongUse. Usage forms come from the entry's written forms or are built from its arguments and
 * options, wrapped at 100 terminal columns.
 */
#include "CommandLine.h"

#include <DatabaseLocation.h>
#include <Numbers.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace CommandLine {

namespace {

const QString kTool = QStringLiteral("estate-office-db");
const QString kServer = QStringLiteral("--server");

bool isHelp(const QString& arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

// An option's value is never another option: "--item --date" lacks the item.
bool isValue(const QStringList& args, int index)
{
    // A value starting with "--" is left alone, so the option before it gets an empty value and
    // take() reports that value as missing.
    return index < args.size() && !args[index].startsWith(QLatin1String("--"));
}

const Tool::Option* optionNamed(const Tool::Command& command, const QString& name)
{
    // The pointer points into command.options and is valid only while that entry lives.
    for (const Tool::Option& option : command.options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

// The option's value taken, or the line saying why it cannot be.
QString take(const Tool::Option& option, const QString& value, Tool::Given* given)
{
    // Flags ignore value; every other kind gets the empty string when nothing followed the option.
    switch (option.kind) {
    case Tool::Option::Kind::Flag:
        given->setOption(option.name, true);
        return {};
    case Tool::Option::Kind::Text:
        if (value.trimmed().isEmpty())
            return QStringLiteral("%1 后面缺少%2").arg(option.name, option.what);
        given->setOption(option.name, value);
        return {};
    case Tool::Option::Kind::Date: {
        const QDate day = QDate::fromString(value.trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid()) {
            // An empty value means nothing followed the option; a non-empty one was given but is
            // not a real day, for example 2026-02-30.
            return value.isEmpty()
                ? QStringLiteral("%1 后面缺少%2,写作 yyyy-MM-dd,例如 2026-12-01")
                      .arg(option.name, option.what)
                : QStringLiteral("%1 的“%2”不是真实的日期(日期写作 yyyy-MM-dd,例如 2026-12-01)")
                      .arg(option.name, value);
        }
        given->setOption(option.name, day);
        return {};
    }
    case Tool::Option::Kind::Count: {
        const Numbers::Read number = Numbers::read(value, Numbers::Field::whole(option.name, {}));
        // Values above INT_MAX are refused here because Given stores counts as int; 3000000000
        // gets the same line as a malformed number.
        if (!number.ok() || *number.value->scaled(0) > INT_MAX)
            return QStringLiteral("%1 需要一个不小于 0 的整数").arg(option.name);
        given->setOption(option.name, int(*number.value->scaled(0)));
        return {};
    }
    }
    return {};
}

// "--item 收费项目", "[--collector 收费人员]", "[--dry-run]".
QString formOf(const Tool::Option& option)
{
    QString text = option.name;
    if (option.kind != Tool::Option::Kind::Flag)
        text += u' ' + option.what;
    return option.required ? text : u'[' + text + u']';
}

// How wide a terminal shows the text: a Chinese character takes two columns.
int columns(const QString& text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() < 0x1100 ? 1 : 2;
    return width;
}

// The form made from the arguments and options, cut into lines a terminal shows whole.
QStringList madeForm(const Tool::Command& command)
{
    QStringList pieces;
    for (const Tool::Argument& argument : command.arguments)
        pieces << argument.what;
    for (const Tool::Option& option : command.options)
        pieces << formOf(option);
    const QString head = QStringLiteral("用法: ") + kTool + u' ' + command.name;
    // Continuation lines start under the command name. For "用法: estate-office-db NAME" the indent
    // is 6 + 16 + 1 = 23 columns.
    const QString indent(columns(head) - columns(command.name), u' ');
    QStringList lines {head};
    for (const QString& piece : pieces) {
        // A piece goes on a new line when adding it would pass 100 columns; a piece wider than
        // that still stays whole on its own line.
        if (columns(lines.last()) + 1 + columns(piece) > 100)
            lines << indent + piece;
        else
            lines.last() += u' ' + piece;
    }
    return lines;
}

QStringList formsOf(const Tool::Command& command)
{
    if (command.forms.isEmpty())
        return madeForm(command);
    QStringList lines;
    for (const QString& form : command.forms)
        lines << QStringLiteral("用法: ") + kTool + u' ' + command.name + u' ' + form;
    return lines;
}

QString helpLine()
{
    return QStringLiteral("用法: ") + kTool + QStringLiteral(" --help\n")
        + QStringLiteral("  显示全部命令的说明;“%1 命令 --help”只显示该命令的说明。\n").arg(kTool);
}

void write(FILE* to, const QString& text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fflush(to);
}

int wrongUse(const QString& fault, const QString& usage)
{
    write(stderr, QStringLiteral("错误: ") + fault + u'\n' + usage);
    return Tool::WrongUse;
}

} // namespace

Read read(const Tool::Command& command, const QStringList& args)
{
    Read r;
    const int wanted = int(command.arguments.size());
    const auto fail = [&r](const QString& fault) {
        r.fault = fault;
        return r;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // slot is the number of positional arguments filled so far, so "--server" always fills the
        // next one.
        const int slot = r.given.size();
        if (arg == kServer) {
            // "--server" is refused both when every positional argument is already filled and when
            // the next one is not a database.
            if (slot >= wanted || !command.arguments[slot].database) {
                return fail(slot >= wanted
                        ? QStringLiteral("%1 命令不再需要 --server 连接串").arg(command.name)
                        : QStringLiteral("%1不能写作 --server 连接串").arg(command.arguments[slot].what));
            }
            if (!isValue(args, i + 1))
                return fail(QStringLiteral("--server 后面缺少连接串"));
            const QString conninfo = args[++i];
            if (!DatabaseLocation::namesServer(conninfo)) {
                return fail(
                    QStringLiteral("“%1”不是服务器的连接串;--server 后面写连接串,"
                                   "例如 \"host=db.office dbname=estate\" 或 postgresql://db.office/estate")
                        .arg(conninfo));
            }
            r.given.addArgument(conninfo, true);
        } else if (arg.startsWith(QLatin1String("--"))) {
            const Tool::Option* option = optionNamed(command, arg);
            if (!option)
                return fail(QStringLiteral("%1 命令没有 %2 选项").arg(command.name, arg));
            // Giving an option twice is a fault, not an override of the earlier value.
            if (r.given.has(option->name))
                return fail(QStringLiteral("%1 只能给一次").arg(option->name));
            QString value;
            // Only non-flag options take the next word, and only when that word does not start
            // with "--".
            if (option->kind != Tool::Option::Kind::Flag && isValue(args, i + 1))
                value = args[++i];
            const QString fault = take(*option, value, &r.given);
            if (!fault.isEmpty())
                return fail(fault);
        } else {
            if (slot >= wanted)
                return fail(QStringLiteral("多余的参数“%1”").arg(arg));
            r.given.addArgument(arg, false);
        }
    }
    // The message names the first unfilled argument, whichever later ones are also missing.
    if (r.given.size() < wanted)
        return fail(QStringLiteral("缺少参数“%1”").arg(command.arguments[r.given.size()].what));
    for (const Tool::Option& option : command.options) {
        if (option.required && !r.given.has(option.name))
            return fail(QStringLiteral("缺少 %1 %2").arg(option.name, option.what));
    }
    // The command's own check runs only after every other rule has passed; an empty result leaves
    // fault empty.
    if (command.check)
        r.fault = command.check(r.given);
    return r;
}

QString usage(const Tool::Command& command)
{
    QString text = formsOf(command).join(u'\n') + u'\n' + command.help;
    // The note on "--server" is added only to forms built from the entry, since written forms are
    // printed as they stand.
    if (command.forms.isEmpty()) {
        for (const Tool::Argument& argument : command.arguments) {
            if (argument.database) {
                text += QStringLiteral("  “%1”也可以写作 --server 连接串(服务器上的数据库)。\n")
                            .arg(argument.what);
            }
        }
    }
    return text;
}

QString usage(const QList<Tool::Command>& commands)
{
    QString text;
    for (const Tool::Command& command : commands)
        text += usage(command);
    return text + helpLine();
}

QString list(const QList<Tool::Command>& commands)
{
    QString text = QStringLiteral("命令:\n");
    for (const Tool::Command& command : commands)
        text += formsOf(command).join(u'\n') + u'\n';
    return text + helpLine();
}

int run(const QList<Tool::Command>& commands, const QStringList& args)
{
    if (args.isEmpty())
        return wrongUse(QStringLiteral("缺少命令"), list(commands));
    const Tool::Command* command = nullptr;
    // Without a break, a name listed twice would match its last entry.
    for (const Tool::Command& c : commands) {
        if (c.name == args.first())
            command = &c;
    }
    if (!command) {
        // An unknown command followed by --help anywhere prints every command's usage; this
        // includes "--help" given alone as the first word.
        if (std::any_of(args.cbegin(), args.cend(), isHelp)) {
            write(stdout, usage(commands));
            return Tool::Done;
        }
        return wrongUse(QStringLiteral("没有“%1”这个命令").arg(args.first()), list(commands));
    }
    const QStringList rest = args.mid(1);
    // Help is looked for before read(), so "--help" is never taken as an option's value and wins
    // over any other fault on the line.
    if (std::any_of(rest.cbegin(), rest.cend(), isHelp)) {
        write(stdout, usage(*command));
        return Tool::Done;
    }
    const Read r = read(*command, rest);
    if (!r.fault.isEmpty())
        return wrongUse(r.fault, usage(*command));
    // The command's own run decides the exit status from here on.
    return command->run(r.given);
}

} // namespace CommandLine
