#include "mdiFrm.h"

#include "EstatePicture.h"
#include "frmAbout.h"
#include <LoginState.h>
#include <Seams.h>

#include <DatabaseBackup.h>
#include <DbError.h>
#include <ErrorReport.h>
#include <clsCurrentDb.h>
#include <modFrmConfig.h>
#include <modFunction.h>
#include <modIni.h>

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>

namespace {

const QColor kBackground(239, 239, 239);

} // namespace

mdiFrm::mdiFrm(WindowList windows, QWidget* parent)
    : QMainWindow(parent)
    , m_windows(std::move(windows))
    , m_area(new QMdiArea(this))
    , m_picture(EstatePicture::render())
{
    setObjectName(QStringLiteral("mdiFrm"));
    setWindowTitle(QStringLiteral("主窗体"));
    modFunction::MarkAsForm(this);

    m_area->setObjectName(QStringLiteral("mdiArea"));
    m_area->setBackground(kBackground);
    m_area->viewport()->installEventFilter(this);
    setCentralWidget(m_area);
    connect(m_area, &QMdiArea::subWindowActivated, this, &mdiFrm::subWindowActivated);

    buildMenus();
}

mdiFrm::~mdiFrm()
{
    // The child windows go with the client area after this window is half gone: none of them
    // may be activated on the way out.
    disconnect(m_area, nullptr, this, nullptr);
}

void mdiFrm::buildMenus()
{
    std::map<QString, QMenu*> menus;
    for (const MenuCommands::Menu& m : MenuCommands::menus()) {
        QMenu* menu = menuBar()->addMenu(m.caption);
        menu->setObjectName(QLatin1String(m.objectName));
        menus[menu->objectName()] = menu;
    }
    for (const MenuCommands::Entry& e : MenuCommands::entries()) {
        QAction* action = menus.at(QLatin1String(e.menu))->addAction(e.caption);
        action->setObjectName(QLatin1String(e.objectName));
        action->setShortcut(e.shortcut);
        if (e.form) {
            const FormCommand command = *e.form;
            connect(action, &QAction::triggered, this, [this, command] { runFormCommand(command); });
        } else if (e.system) {
            const MenuCommands::SystemCommand command = *e.system;
            connect(action, &QAction::triggered, this, [this, command] { runSystemCommand(command); });
        }
    }

    // Kept for the About box, but never shown: users do not reach it.
    QAction* about = menuBar()->addAction(QStringLiteral("关于"));
    about->setObjectName(QStringLiteral("mnu_About"));
    about->setVisible(false);
    connect(about, &QAction::triggered, this, &mdiFrm::ShowAbout);
}

void mdiFrm::runSystemCommand(MenuCommands::SystemCommand command)
{
    switch (command) {
    case MenuCommands::SystemCommand::Backup:
        BackupDatabase();
        break;
    case MenuCommands::SystemCommand::LoginAgain:
        LoginAgain();
        break;
    case MenuCommands::SystemCommand::Exit:
        ExitProgram();
        break;
    }
}

ChildForm* mdiFrm::runFormCommand(FormCommand command)
{
    if (!MenuCommands::mayOpen(command, LoginState::currentLevel())) {
        modFunction::ShowMessage(MenuCommands::refusal(), 64, this);
        return nullptr;
    }
    return openForm(command);
}

ChildForm* mdiFrm::openedForm(FormCommand command) const
{
    const auto it = m_forms.find(command);
    return it == m_forms.end() ? nullptr : it->second.data();
}

ChildForm* mdiFrm::openForm(FormCommand command)
{
    if (ChildForm* open = openedForm(command)) {
        // Already open: only brought to the front; its loading steps do not run again.
        auto* window = qobject_cast<QMdiSubWindow*>(open->parentWidget());
        if (window) {
            if (window->isMinimized())
                window->showNormal();
            m_area->setActiveSubWindow(window);
            window->raise();
        }
        return open;
    }

    const auto make = m_windows.find(command);
    if (make == m_windows.end()) {
        modFunction::ShowMessage(QStringLiteral("这个窗口还没有提供,暂时无法打开。"), 64, this);
        return nullptr;
    }
    // The shared first step: a window that refuses ordinary users does so whatever road led to
    // it, before anything of it is made or shown.
    if (MenuCommands::windowRefuses(command, LoginState::currentLevel())) {
        modFunction::ShowMessage(MenuCommands::refusal(), 64, this);
        return nullptr;
    }

    ChildForm* form = nullptr;
    QMdiSubWindow* window = nullptr;
    bool loaded = false;
    ErrorReport::guard(this, QStringLiteral("打开窗口"), [&] {
        form = make->second();
        if (!form)
            return;
        // The window goes into its frame before it loads, so that it fills the client area while
        // it loads; it stays hidden until its loading has agreed to open.
        window = new QMdiSubWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWidget(form);
        m_area->addSubWindow(window);
        m_forms[command] = form;
        modFrmConfig::FitChildForm(form);
        loaded = form->Form_Load();
    });
    if (!loaded) {
        m_forms.erase(command);
        if (window) {
            m_area->removeSubWindow(window);
            delete window;
        } else {
            delete form;
        }
        return nullptr;
    }

    window->show();
    m_area->setActiveSubWindow(window);
    // Activating a window of a main window that is not active itself tells nobody; the window
    // is still the one the user is about to work in.
    if (m_lastActivated != form)
        activate(form);
    return form;
}

void mdiFrm::subWindowActivated(QMdiSubWindow* window)
{
    if (!window)
        return; // the main window lost the focus; no child became active
    auto* form = qobject_cast<ChildForm*>(window->widget());
    // Coming back from another program re-activates the same child; that is no new activation.
    if (form && form != m_lastActivated)
        activate(form);
}

void mdiFrm::activate(ChildForm* form)
{
    m_lastActivated = form;
    form->Form_Activate();
}

void mdiFrm::BackupDatabase()
{
    // A backup that does not lie beside the database goes beside the settings file: a place this
    // user may write.
    const DatabaseBackup::Taken taken = DatabaseBackup::take(
        modFunction::Db(), QFileInfo(modIni::settingsFilePath()).absolutePath(), Seams::clock().now());
    if (!taken.done)
        modFunction::ShowMessage(taken.error, 64, this);
    else if (taken.elsewhere)
        modFunction::ShowMessage(
            QStringLiteral("备份成功!\n备份文件: %1").arg(QDir::toNativeSeparators(taken.target)), 64, this);
    else
        modFunction::ShowMessage(QStringLiteral("备份成功!"), 64, this);
}

bool mdiFrm::mayEndSession()
{
    const QList<QMdiSubWindow*> windows = m_area->subWindowList();
    for (QMdiSubWindow* window : windows) {
        auto* form = qobject_cast<ChildForm*>(window->widget());
        if (!form || !form->hasUnsavedWork())
            continue;
        // The clerk sees the window the question is about.
        if (window->isMinimized())
            window->showNormal();
        m_area->setActiveSubWindow(window);
        if (!form->mayClose())
            return false;
    }
    return true;
}

void mdiFrm::LoginAgain()
{
    // Asked before anything goes: the new copy starts and this one ends at once.
    if (!mayEndSession())
        return;
    modFunction::ReleaseDatabase();
    if (!Seams::program().startNewCopy()) {
        // Ending now would leave the user with no program at all. This copy goes on, with its
        // connection open again so that the windows still open can read and write.
        modFunction::Db();
        modFunction::ShowMessage(
            QStringLiteral("无法启动新的程序,不能重新登陆。请退出系统后重新运行本程序。"), 64, this);
        return;
    }
    Seams::program().endNow(0);
}

void mdiFrm::ExitProgram()
{
    // The program ends at once, without closing any window: the question comes first.
    if (!mayEndSession())
        return;
    modFunction::ReleaseDatabase();
    Seams::program().endNow(0);
}

void mdiFrm::ShowAbout()
{
    frmAbout box(this);
    box.exec();
}

void mdiFrm::closeEvent(QCloseEvent* event)
{
    // One window after another; a child that refuses to close (the clerk said 取消 to its work
    // not saved) keeps the program running, and the windows after it are not asked.
    const QList<QMdiSubWindow*> windows = m_area->subWindowList();
    for (QMdiSubWindow* window : windows) {
        auto* form = qobject_cast<ChildForm*>(window->widget());
        if (form && form->hasUnsavedWork()) {
            if (window->isMinimized())
                window->showNormal();
            m_area->setActiveSubWindow(window);
        }
        if (!window->close()) {
            event->ignore();
            return;
        }
    }
    if (!m_area->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool mdiFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize) {
        updateBackground();
        refitChildren(static_cast<QResizeEvent*>(event)->oldSize());
    }
    return QMainWindow::eventFilter(watched, event);
}

void mdiFrm::refitChildren(const QSize& oldArea)
{
    // A child window that filled the client area keeps filling it, and one the smaller area
    // would cut off is fitted into it again, as when it was opened: no field of an open window
    // ends up beyond the main window's edge after the main window is made smaller.
    const QRect area(QPoint(0, 0), m_area->viewport()->size());
    if (area.isEmpty())
        return;
    const QRect filled(QPoint(0, 0), oldArea);
    const QList<QMdiSubWindow*> windows = m_area->subWindowList();
    for (QMdiSubWindow* window : windows) {
        if (window->isMinimized() || window->isMaximized() || !window->widget())
            continue;
        if (window->geometry() == filled || !area.contains(window->geometry()))
            modFrmConfig::FitChildForm(window->widget());
    }
}

void mdiFrm::updateBackground()
{
    // The picture sits centred in the client area on the window's plain background colour; a
    // brush alone would tile it.
    const QSize size = m_area->viewport()->size();
    if (size.isEmpty())
        return;
    QPixmap canvas(size);
    canvas.fill(kBackground);
    QPainter painter(&canvas);
    painter.drawPixmap(
        (size.width() - m_picture.width()) / 2, (size.height() - m_picture.height()) / 2, m_picture);
    painter.end();
    m_area->setBackground(canvas);
}

#include "moc_mdiFrm.cpp"
