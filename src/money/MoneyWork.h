#pragma once

#include <QString>
#include <functional>

class QWidget;

// Long work of the money windows (a whole estate's charges walked) behind a busy cursor and a
// progress box with a cancel button; the box shows only when the work takes a while.
namespace MoneyWork {

using Progress = std::function<bool(qint64 done, qint64 total)>;

// Runs the work, handing it the progress callback; false when it failed (the failure was shown as
// "<action>失败:…") or was cancelled.
bool run(QWidget* parent, const QString& action, const QString& label,
    const std::function<bool(const Progress&)>& work);

} // namespace MoneyWork
