/*
 * Runs long money work behind a wait cursor and a window-modal progress box, inside
 * ErrorReport::guard. The work receives a callback that moves the box and reports whether the
 * clerk has cancelled.
 */
#include "MoneyWork.h"

#include <ErrorReport.h>
#include <modFunction.h>

#include <QApplication>
#include <QProgressDialog>

namespace MoneyWork {

bool run(QWidget* parent, const QString& action, const QString& label,
    const std::function<bool(const Progress&)>& work)
{
    bool finished = false;
    ErrorReport::guard(parent, action, [&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QProgressDialog box(label, QStringLiteral("取消"), 0, 100, parent);
        box.setWindowTitle(modFunction::AppTitle());
        box.setWindowModality(Qt::WindowModal);
        // The box shows only once the work looks to take longer than 800 ms. Auto close and reset
        // are off, so reaching 100 neither hides nor resets it while the work finishes.
        box.setMinimumDuration(800);
        box.setAutoClose(false);
        box.setAutoReset(false);
        try {
            finished = work([&box](qint64 done, qint64 total) {
                // A total of 0 shows 100; 30 of 120 shows 25. Returning false after cancel tells
                // the work to stop.
                box.setValue(total > 0 ? int(done * 100 / total) : 100);
                return !box.wasCanceled();
            });
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    });
    // This stays false when the work threw, as the assignment never happened.
    return finished;
}

} // namespace MoneyWork
