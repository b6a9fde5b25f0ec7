/*
 * Keeps at most one waiting box, made on the first report of a wait, updated on each later report
 * and deleted when the wait ends; 取消 only sets a flag that the next report returns.
 */
#include "LockWaitDialog.h"

#include "modFunction.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class WaitBox : public QDialog
{
public:
    WaitBox()
    {
        setObjectName(QStringLiteral("dlgLockWait"));
        setWindowTitle(modFunction::AppTitle());
        // Nothing else may be clicked while the program waits: the connection is busy.
        setWindowModality(Qt::ApplicationModal);
        setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
        auto* layout = new QVBoxLayout(this);
        m_text = new QLabel(this);
        m_text->setObjectName(QStringLiteral("lblWaiting"));
        layout->addWidget(m_text);
        auto* cancel = new QPushButton(QStringLiteral("取消"), this);
        cancel->setObjectName(QStringLiteral("IsBCancel"));
        layout->addWidget(cancel, 0, Qt::AlignRight);
        connect(cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    }

    void show(LockWait::Reason reason, qint64 waited)
    {
        const QString what = reason == LockWait::Reason::FileCheck
            ? QStringLiteral("正在检查数据库文件是否完好,检查完才能保存……")
            : QStringLiteral("数据库正被其他工作站使用,正在等待它完成……");
        // The wait is shown in whole seconds: 2500 ms reads as 2.
        m_text->setText(what
            + QStringLiteral("(已等待 %1 秒)\n按“取消”放弃这次操作,什么也不会保存。").arg(waited / 1000));
        if (!isVisible())
            QDialog::show();
    }

    bool cancelled() const { return m_cancelled; }

private:
    QLabel* m_text;
    bool m_cancelled = false;
};

QPointer<WaitBox>& box()
{
    // A guarded pointer, so once the box is deleted it reads as null, and the next wait makes a
    // new one with a fresh cancel flag.
    static QPointer<WaitBox> instance;
    return instance;
}

} // namespace

namespace LockWaitDialog {

void install()
{
    LockWait::setWatcher(&watch);
}

bool watch(LockWait::Reason reason, qint64 waited)
{
    if (waited < 0) {
        delete box().data();
        return true;
    }
    // With no widget application running, the wait simply goes on without a box.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    if (!box())
        box() = new WaitBox;
    box()->show(reason, waited);
    // Up to 20 ms of pending events let the windows repaint and the 取消 click arrive.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !box() || !box()->cancelled();
}

} // namespace LockWaitDialog
