#pragma once

#include <QString>
#include <QStringList>

// What the tool writes: lists and reports to standard output as UTF-8 with CR LF line ends, for
// office automation; errors and notes to standard error, one line each.
namespace ToolOutput {

// A sentence of the program's rules in the tool's words: the windows' "请重新输入!" asks a clerk
// to type again in the field before them, which a command line has not.
QString wording(const QString& sentence);

// "错误: …" on standard error; returns 1, the status of work that failed.
int error(const QString& message);
// A line on standard error that is no error: an answer that is empty but right.
void note(const QString& message);

// One line to standard output, with CR LF.
void line(const QString& text);
// The lines to standard output; false, after saying so, when it took not all of them.
bool lines(const QStringList& lines);

} // namespace ToolOutput
