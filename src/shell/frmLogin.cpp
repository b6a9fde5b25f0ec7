#include "frmLogin.h"

#include "KeyPicture.h"
#include "LegacyConversion.h"
#include "LoginCheck.h"
#include "mdiFrm.h"

#include <LoginState.h>
#include <Seams.h>
#include <Twips.h>

#include <DatabaseLocation.h>
#include <ErrorReport.h>
#include <PasswordBox.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <modFrmConfig.h>
#include <modFunction.h>
#include <modIni.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>
#include <cmath>

namespace {

constexpr int kAttempts = 10;

// Halves go to the even number, as the placement of the designed window always did.
double roundHalfEven(double value)
{
    return std::nearbyint(value);
}

} // namespace

frmLogin::frmLogin(WindowList windows, QWidget* parent)
    : QWidget(
        parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_windows(std::move(windows))
{
    modFunction::MarkAsForm(this);
    setWindowTitle(QStringLiteral("用户登陆"));
    setObjectName(QStringLiteral("frmLogin"));

    auto tw = [this](double twips) { return Twips::toPixelsX(twips, this); };
    auto th = [this](double twips) { return Twips::toPixelsY(twips, this); };
    setFixedSize(tw(4125), th(1275));

    m_key = new QLabel(this);
    m_key->setObjectName(QStringLiteral("imgKey"));
    m_key->setPixmap(drawKeyPicture(th(720)));
    m_key->setGeometry(tw(120), th(240), th(720), th(720));

    auto* userLabel = new QLabel(QStringLiteral("用户名:"), this);
    userLabel->setGeometry(tw(1020), th(150), tw(700), th(300));
    m_user = new UsrText(this);
    m_user->setObjectName(QStringLiteral("TxtUser"));
    m_user->setText(QString());
    m_user->setGeometry(tw(1740), th(120), tw(2220), th(300));

    auto* passwordLabel = new QLabel(QStringLiteral("密码:"), this);
    passwordLabel->setGeometry(tw(1020), th(540), tw(700), th(300));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPws"));
    PasswordBox::mask(m_password);
    m_password->setGeometry(tw(1740), th(510), tw(2220), th(300));
    m_password->installEventFilter(this);

    m_ok = new QPushButton(QStringLiteral("登陆"), this);
    m_ok->setObjectName(QStringLiteral("IsBOK"));
    m_ok->setGeometry(tw(1740), th(900), tw(1000), th(300));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("IsBCancel"));
    m_cancel->setGeometry(tw(2960), th(900), tw(1000), th(300));

    setTabOrder(m_user->txtText1(), m_password);
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_cancel);

    connect(m_ok, &QPushButton::clicked, this, &frmLogin::login);
    connect(m_cancel, &QPushButton::clicked, this, &frmLogin::cancel);
    // Enter in the password box logs in, as the button does.
    connect(m_password, &QLineEdit::returnPressed, this, &frmLogin::login);
}

void frmLogin::Form_Load()
{
    modFrmConfig::SetFormTopmost(this, -1);
    modFunction::StampFormCaptions();
    placeOnScreen();
    // The file is found (and asked for when it must be) before the window shows; the connection
    // itself opens with the first check. An old program's file is offered for conversion first.
    // An office on a database server has no file to find.
    if (!modFunction::DatabaseServer().isEmpty())
        return;
    const DatabaseLocation database = modFunction::LocateDatabaseFile();
    if (database.isOldJetFile())
        LegacyConversion::offer(this, database.text());
}

void frmLogin::placeOnScreen()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->geometry();
    const QSize outer = frameGeometry().size();
    const double left = roundHalfEven(
        (Twips::fromPixelsX(available.width(), this) - Twips::fromPixelsX(outer.width(), this)) / 2);
    const double top = roundHalfEven(
        (Twips::fromPixelsY(available.height(), this) - Twips::fromPixelsY(outer.height(), this)) / 4);
    move(available.left() + Twips::toPixelsX(left, this), available.top() + Twips::toPixelsY(top, this));
}

bool frmLogin::event(QEvent* event)
{
    // The focus is placed once, when the window first becomes active; coming back from a message
    // box or another program leaves the caret where the user or the last failure put it.
    if (event->type() == QEvent::WindowActivate && !m_focusPlaced) {
        m_focusPlaced = true;
        if (!m_user->text().isEmpty())
            m_password->setFocus(Qt::ActiveWindowFocusReason);
        else
            m_user->txtText1()->setFocus(Qt::ActiveWindowFocusReason);
    }
    return QWidget::event(event);
}

bool frmLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_password && event->type() == QEvent::FocusIn) {
        // Selecting at once would be undone by the click that gave the focus.
        QTimer::singleShot(0, m_password, [box = m_password] { box->selectAll(); });
    }
    return QWidget::eventFilter(watched, event);
}

void frmLogin::login()
{
    std::optional<int> level;
    // A check that could not be made (the database, a hash out of memory) is no attempt.
    if (!ErrorReport::guard(this, QStringLiteral("登录"),
            [&] { level = LoginCheck::check(m_user->text(), m_password->text()); }))
        return;

    if (level && !LoginCheck::isKnownLevel(*level)) {
        // The password was right, so this is no failed attempt; but a level the program does not
        // know would let the user pass rules meant for administrators.
        modFunction::ShowMessage(QStringLiteral("该用户的用户级别无效,无法登陆,请与管理员联系!"), 64, this);
        m_password->setFocus(Qt::OtherFocusReason);
        m_password->selectAll();
        return;
    }
    if (level) {
        LoginState::LoginSucceeded = true;
        LoginState::CurrentUserName = m_user->text();
        LoginState::CurrentUserLevel = QString::number(*level);
        // From here on the database's trail names this user and this workstation with each change.
        clsCurrentDb::setWorker(m_user->text(), QSysInfo::machineHostName());
        close();
        return;
    }

    ++m_failures;
    if (m_failures >= kAttempts) {
        modFunction::ShowMessage(
            QStringLiteral(
                "连续10没输入正确的用户名或密码,请重新开启程序运行,若在次无法成功登入,请与管理员联系!"),
            64, this);
        Seams::program().endNow(0);
        return;
    }
    modFunction::ShowMessage(QStringLiteral("您输入的用户或密码不正确,请重新输入!\r\n还有")
            + QString::number(kAttempts - m_failures) + QStringLiteral("机会!"),
        64, this);
    m_password->setFocus(Qt::OtherFocusReason);
    m_password->selectAll();
}

void frmLogin::cancel()
{
    close();
    Seams::program().endNow(0);
}

void frmLogin::closeEvent(QCloseEvent* event)
{
    if (LoginState::LoginSucceeded && !m_mainWindowShown) {
        m_mainWindowShown = true;
        modIni::WriteIniValue(QStringLiteral("UserName"), m_user->text());
        ErrorReport::guard(this, QStringLiteral("整理账目"), [] { modFunction::RunAfterLogin(); });
        auto* main = new mdiFrm(m_windows);
        main->setAttribute(Qt::WA_DeleteOnClose);
        // Without a window manager to maximise it, the window still fills the screen.
        if (const QScreen* screen = this->screen())
            main->setGeometry(screen->availableGeometry());
        main->showMaximized();
    }
    event->accept();
}

#include "moc_frmLogin.cpp"
