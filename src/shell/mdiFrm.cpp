#include "mdiFrm.h"

#include "AccessRules.h"
#include "ChildForm.h"
#include "DatabaseBackup.h"
#include "EstatePicture.h"
#include "LoginState.h"
#include "Seams.h"
#include "frmAbout.h"
#include "modFunction.h"

#include <DbError.h>
#include <clsCurrentDb.h>

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

namespace {

const QColor kBackground(239, 239, 239);

std::map<FormCommand, mdiFrm::FormFactory>& factories()
{
    static std::map<FormCommand, mdiFrm::FormFactory> registry;
    return registry;
}

} // namespace

mdiFrm::mdiFrm(QWidget* parent)
    : QMainWindow(parent)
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

mdiFrm::~mdiFrm() = default;

void mdiFrm::buildMenus()
{
    QMenu* system = menuBar()->addMenu(QStringLiteral("系统设置(&F)"));
    system->setObjectName(QStringLiteral("mnu_SysTem"));
    addFormEntry(system, QStringLiteral("用户管理(&U)"), "mnu_UserSetting", FormCommand::UserSetting);
    addEntry(system, QStringLiteral("系统数据备份"), "mnuCopyData", &mdiFrm::BackupDatabase);
    addEntry(system, QStringLiteral("重新登陆(&R)"), "mnu_LoginAgain", &mdiFrm::LoginAgain);
    addEntry(system, QStringLiteral("退出系统(&X)"), "mnu_Exit", &mdiFrm::ExitProgram);

    QMenu* basics = menuBar()->addMenu(QStringLiteral("基本信息(&A)"));
    basics->setObjectName(QStringLiteral("mnuAdd"));
    addFormEntry(basics, QStringLiteral("楼房信息管理"), "mnuCategory", FormCommand::Category);
    addFormEntry(basics, QStringLiteral("房屋信息管理"), "mnuSubCategory", FormCommand::SubCategory);
    addFormEntry(basics, QStringLiteral("计数类型"), "mnuClass", FormCommand::Class);
    addFormEntry(basics, QStringLiteral("项目信息"), "mnuSubject", FormCommand::Subject);

    QMenu* residents = menuBar()->addMenu(QStringLiteral("数据录入信息管理(&B)"));
    residents->setObjectName(QStringLiteral("mnubrowse"));
    addFormEntry(residents, QStringLiteral("业主信息录入(&M)..."), "mnu_AddFolder", FormCommand::Member);
    QAction* find
        = addFormEntry(residents, QStringLiteral("业主信息查找(&E)"), "mnu_AddSound", FormCommand::Find);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));

    QMenu* fees = menuBar()->addMenu(QStringLiteral("费用管理"));
    fees->setObjectName(QStringLiteral("mnuFy"));
    addFormEntry(fees, QStringLiteral("费用数据录入"), "mnuKcRoom", FormCommand::FeeEntry);
    addFormEntry(fees, QStringLiteral("费用数据查询"), "mnuFkcRoom", FormCommand::FeeQuery);

    // Kept for the About box, but never shown: users do not reach it.
    QAction* about = menuBar()->addAction(QStringLiteral("关于"));
    about->setObjectName(QStringLiteral("mnu_About"));
    about->setVisible(false);
    connect(about, &QAction::triggered, this, &mdiFrm::ShowAbout);
}

QAction* mdiFrm::addFormEntry(QMenu* menu, const QString& text, const char* name, FormCommand command)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, [this, command] { runFormCommand(command); });
    return action;
}

QAction* mdiFrm::addEntry(QMenu* menu, const QString& text, const char* name, void (mdiFrm::*command)())
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, command);
    return action;
}

void mdiFrm::registerForm(FormCommand command, FormFactory factory)
{
    if (factory)
        factories()[command] = std::move(factory);
    else
        factories().erase(command);
}

bool mdiFrm::isRegistered(FormCommand command)
{
    return factories().count(command) != 0;
}

ChildForm* mdiFrm::runFormCommand(FormCommand command)
{
    if (!AccessRules::mayOpen(command, LoginState::currentLevel())) {
        modFunction::ShowMessage(QStringLiteral("权限不足,无法完成此动作!"), 64, this);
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

    const auto factory = factories().find(command);
    if (factory == factories().end())
        return nullptr;
    ChildForm* form = factory->second();
    if (!form)
        return nullptr;

    // The window goes into its frame before it loads, so that its loading can fit itself to the
    // client area; it stays hidden until the loading has agreed to open.
    auto* window = new QMdiSubWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWidget(form);
    m_area->addSubWindow(window);
    m_forms[command] = form;

    bool loaded = false;
    try {
        loaded = form->Form_Load();
    } catch (const DbError& e) {
        modFunction::ShowMessage(e.userMessage(QStringLiteral("打开窗口")), 64, this);
    }
    if (!loaded) {
        m_forms.erase(command);
        m_area->removeSubWindow(window);
        delete window;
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
    const QString path = modFunction::LocateDatabaseFile();
    if (path.isEmpty())
        return; // the user gave no database: the program is ending

    // The copy is taken with our own connection closed; the instance stays for the reopening.
    clsCurrentDb& db = modFunction::Db();
    db.Class_Terminate();
    DatabaseBackup backup(path);
    if (backup.run(Seams::clock().now()))
        modFunction::ShowMessage(QStringLiteral("备份成功!"), 64, this);
    else
        modFunction::ShowMessage(backup.errorText(), 64, this);
    db.Class_Initialize();
}

void mdiFrm::LoginAgain()
{
    modFunction::ReleaseDatabase();
    if (!Seams::program().startNewCopy()) {
        // Ending now would leave the user with no program at all.
        modFunction::ShowMessage(
            QStringLiteral("无法启动新的程序,不能重新登陆。请退出系统后重新运行本程序。"), 64, this);
        return;
    }
    Seams::program().endNow(0);
}

void mdiFrm::ExitProgram()
{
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
    m_area->closeAllSubWindows();
    // A child that refuses to close (unsaved work it asked about) keeps the program running.
    if (!m_area->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool mdiFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        updateBackground();
    return QMainWindow::eventFilter(watched, event);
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
