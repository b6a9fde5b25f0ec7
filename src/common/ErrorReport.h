#pragma once

#include <QString>
#include <functional>

class DbError;
class QWidget;

// How a failure that reaches a window's event is told to the user: one clear sentence in a
// message box, "<action>失败:<reason>", never the engine's own words; those go to the standard
// error stream, for whoever looks after the office's machines.
namespace ErrorReport {

void show(QWidget* parent, const QString& action, const DbError& error);

// Runs the work of an event. Any failure, a database error or another exception (a password hash
// that runs out of memory, say), is shown as one message and the window stays usable. Returns
// true when the work ran to its end.
bool guard(QWidget* parent, const QString& action, const std::function<void()>& work);

} // namespace ErrorReport
