#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

// One command of the database tool as an entry of its table: its name, what it takes, the lines of
// its usage and the function that does its work. The command line is read against the entry before
// the work begins, so that a wrong argument is one line naming it followed by that command's usage,
// the same for every command, and a new command is one entry more.
namespace Tool {

// The exit status: 0 done, 1 the work failed or was refused, 2 a wrong use.
enum Status { Done = 0, Failed = 1, WrongUse = 2 };

struct Option
{
    enum class Kind {
        Flag, // no value
        Text, // a value that is not empty
        Date, // a real day written yyyy-MM-dd
        Count, // a whole number, 0 or more
    };
    QString name; // "--item"
    Kind kind = Kind::Flag;
    QString what; // the value as the usage names it: "收费项目"
    bool required = false;
};

// A value the command takes by its place on the line.
struct Argument
{
    QString what; // "文件"
    // A database: "--server 连接串" may stand in its place, for a database on a server.
    bool database = false;
};

// What a command line gave, read and checked against the command's entry.
class Given
{
public:
    int size() const { return int(m_arguments.size()); }
    QString argument(int index) const { return m_arguments.value(index); }
    // The argument was given as "--server 连接串".
    bool onServer(int index) const { return m_onServer.value(index); }

    bool has(const QString& option) const { return m_options.contains(option); }
    QString text(const QString& option) const { return m_options.value(option).toString(); }
    QDate date(const QString& option) const { return m_options.value(option).toDate(); }
    int count(const QString& option) const { return m_options.value(option).toInt(); }

    void addArgument(const QString& value, bool onServer)
    {
        m_arguments << value;
        m_onServer << onServer;
    }
    void setOption(const QString& option, const QVariant& value) { m_options.insert(option, value); }

private:
    QStringList m_arguments;
    QVector<bool> m_onServer;
    QHash<QString, QVariant> m_options;
};

struct Command
{
    QString name;
    // The usage's forms after "estate-office-db NAME", where the arguments and options alone do
    // not tell them (which of two databases is copied to which); otherwise made from them.
    QStringList forms;
    QString help; // the lines under the forms, each indented by two blanks and ending in '\n'
    QList<Argument> arguments;
    QList<Option> options;
    // A wrong use that only the options together show, as the line naming it; empty when none.
    std::function<QString(const Given&)> check;
    // Does the work; returns the exit status.
    std::function<int(const Given&)> run;
};

} // namespace Tool
