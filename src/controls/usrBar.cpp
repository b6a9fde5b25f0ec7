/*
 * Drives a six-button record toolbar for an entry window: add, edit, delete, save, cancel and
 * close, laid out in twips. Each click first emits its signal to the window, then, if the toolbar
 * still exists, switches the buttons to match the new state. Adding or editing enables only Save
 * and Cancel (Cancel stays as Browsing left it). Save returns to browsing only when the window's
 * handler has reported success through SaveStatic. Delete needs login level 1, and close shuts the
 * nearest MDI sub-window that holds the toolbar.
 */
#include "usrBar.h"

#include <LoginState.h>
#include <Twips.h>
#include <modFunction.h>

#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

namespace {

// Buttons sit 840 twips apart, so 735-twip buttons leave a 105-twip gap between neighbours.
const int kButtonWidth = 735;
const int kButtonHeight = 300;

} // namespace

usrBar::usrBar(QWidget* parent)
    : QWidget(parent)
    , m_addNew(addButton("IsBAddNew", QStringLiteral("新增"), 0))
    , m_edit(addButton("IsBEdit", QStringLiteral("编辑"), 840))
    , m_delete(addButton("IsBDelData", QStringLiteral("删除"), 1680))
    , m_save(addButton("IsBSave", QStringLiteral("保存"), 2520))
    , m_cancel(addButton("IsBCancel", QStringLiteral("取消"), 3360))
    , m_close(addButton("IsBClose", QStringLiteral("关闭"), 4200))
{
    // Nothing is being added or edited until Add or Edit is clicked.
    m_save->setEnabled(false);
    connect(m_addNew, &QPushButton::clicked, this, &usrBar::addNewClicked);
    connect(m_edit, &QPushButton::clicked, this, &usrBar::editClicked);
    connect(m_delete, &QPushButton::clicked, this, &usrBar::deleteClicked);
    connect(m_save, &QPushButton::clicked, this, &usrBar::saveClicked);
    connect(m_cancel, &QPushButton::clicked, this, &usrBar::cancelClicked);
    connect(m_close, &QPushButton::clicked, this, &usrBar::closeClicked);
    setFixedSize(toolbarSize());
}

QPushButton* usrBar::addButton(const char* name, const QString& caption, int leftTwips)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(Twips::toPixelsX(leftTwips, this), 0, Twips::toPixelsX(kButtonWidth, this),
        Twips::toPixelsY(kButtonHeight, this));
    return button;
}

// As wide as the buttons reach, and a little higher than they are.
QSize usrBar::toolbarSize() const
{
    const QRect close = m_close->geometry();
    // With Close at 4200 twips and 735 wide, the bar reaches 4935 twips; the height is the button
    // height, round-tripped through twips, plus 5 twips.
    return {close.x() + close.width(), Twips::toPixelsY(Twips::fromPixelsY(close.height(), this) + 5, this)};
}

void usrBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Comparing first keeps the resize that setFixedSize itself causes from setting the size
    // again.
    if (size() != toolbarSize())
        setFixedSize(toolbarSize());
}

void usrBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    modFunction::StampFormCaptions();
}

bool usrBar::DelInfo(const QString& text)
{
    // An empty name asks nothing and counts as confirmed.
    if (text.isEmpty())
        return true;
    const int answer = modFunction::ShowMessage(
        QStringLiteral("您确定要删除 ") + text + QStringLiteral(" 的信息?"), 36, this);
    // Any answer other than 7 is taken as consent to delete.
    return answer != 7;
}

void usrBar::SaveStatic(bool saved)
{
    // The window's Save handler sets this while the signal runs; saveClicked reads it right after
    // the emit.
    m_saved = saved;
}

void usrBar::AddNewEnable()
{
    // From now on, AddNew only disables its own button and leaves the state and the other buttons
    // as they were.
    m_addLocked = true;
}

void usrBar::browse()
{
    m_state = State::Browsing;
    m_addNew->setEnabled(true);
    m_edit->setEnabled(true);
    m_delete->setEnabled(true);
    m_cancel->setEnabled(true);
    m_save->setEnabled(false);
}

// Each button raises its signal first: the window's handler sees the toolbar as it was before the
// click. A handler may close the window, and the toolbar with it, before the signal returns.
void usrBar::addNewClicked()
{
    QPointer<usrBar> self(this);
    emit AddNew();
    if (!self)
        return;
    m_addNew->setEnabled(false);
    if (m_addLocked)
        return;
    m_state = State::Adding;
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
    m_save->setEnabled(true);
}

void usrBar::editClicked()
{
    QPointer<usrBar> self(this);
    emit Edit();
    if (!self)
        return;
    m_state = State::Editing;
    m_addNew->setEnabled(false);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
    m_save->setEnabled(true);
}

void usrBar::deleteClicked()
{
    // Below level 1 the user only sees a message, and FDelData is never raised.
    if (LoginState::currentLevel() != 1) {
        modFunction::ShowMessage(QStringLiteral("你没有权限删除"), 64, this);
        return;
    }
    QPointer<usrBar> self(this);
    emit FDelData();
    if (!self)
        return;
    // Only Save changes here; the state and the other buttons stay as they were.
    m_save->setEnabled(false);
}

void usrBar::saveClicked()
{
    QPointer<usrBar> self(this);
    emit Save();
    if (!self)
        return;
    // A failed save keeps the entry open, so that the user can correct it or cancel.
    if (m_saved)
        browse();
}

void usrBar::cancelClicked()
{
    QPointer<usrBar> self(this);
    emit Cancel();
    if (!self)
        return;
    browse();
}

void usrBar::closeClicked()
{
    QPointer<usrBar> self(this);
    emit CloseForm();
    if (!self)
        return;
    // A register window is a child of the main window: close its sub-window, never the main window.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->close();
            return;
        }
        // The search stops at the first top-level window, which is then closed itself.
        if (w->isWindow())
            break;
    }
    window()->close();
}

#include "moc_usrBar.cpp"
