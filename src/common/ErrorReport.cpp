/*
 * Turns a failure during a window's work into one message box for the user, while the technical
 * details go to the warning log.
 */
#include "ErrorReport.h"

#include "modFunction.h"

#include <DbError.h>

#include <QtGlobal>
#include <exception>
#include <new>

namespace ErrorReport {

namespace {

void details(const QString& action, const QString& what)
{
    qWarning("%s: %s", qUtf8Printable(action), qUtf8Printable(what));
}

} // namespace

void show(QWidget* parent, const QString& action, const DbError& error)
{
    // The engine's details are logged first; the box then shows the error's own sentence for the
    // action.
    details(action, error.details());
    modFunction::ShowMessage(error.userMessage(action), 64, parent);
}

bool guard(QWidget* parent, const QString& action, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const DbError& e) {
        show(parent, action, e);
    } catch (const std::bad_alloc&) {
        details(action, QStringLiteral("out of memory"));
        modFunction::ShowMessage(
            action + QStringLiteral("失败:内存不足,请关闭一些窗口或程序后再试。"), 64, parent);
    } catch (const std::exception& e) {
        details(action, QString::fromLocal8Bit(e.what()));
        modFunction::ShowMessage(action + QStringLiteral("失败:程序内部出错,请重试。"), 64, parent);
    }
    return false;
}

} // namespace ErrorReport
