/*
 * Base class for the child windows. It strips the program's name from the caption so that messages
 * can name the window. On close it asks mayClose what to do with unsaved work, and it cancels the
 * close when the answer keeps the window. openWindow reaches the main window through window() and
 * lets it open or raise the window asked for.
 */
#include "ChildForm.h"

#include "mdiFrm.h"

#include <modFunction.h>

#include <QCloseEvent>

ChildForm::ChildForm(QWidget* parent)
    : QWidget(parent)
{
    modFunction::MarkAsForm(this);
}

QString ChildForm::caption() const
{
    QString title = windowTitle();
    // The caption ends in "-" and the program's title, for example "抄表录入-" plus the title; only
    // that exact ending is cut off.
    const QString stamp = QLatin1Char('-') + modFunction::AppTitle();
    if (title.endsWith(stamp))
        title.chop(stamp.size());
    return title.trimmed();
}

QString ChildForm::unsavedWorkQuestion() const
{
    return QStringLiteral("“%1”中输入的内容还没有保存。是否保存?").arg(caption());
}

bool ChildForm::mayClose()
{
    if (!hasUnsavedWork())
        return true;
    // The answer 6 saves and closes only when nothing is left unsaved afterwards. The answer 7
    // closes without saving. Any other answer, such as cancelling, keeps the window open.
    switch (modFunction::ShowMessage(unsavedWorkQuestion(), 35, this)) {
    case 6:
        return saveUnsavedWork() && !hasUnsavedWork();
    case 7:
        return true;
    default:
        return false;
    }
}

void ChildForm::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

ChildForm* ChildForm::openWindow(FormCommand command)
{
    auto* main = qobject_cast<mdiFrm*>(window());
    return main ? main->openForm(command) : nullptr;
}

#include "moc_ChildForm.cpp"
