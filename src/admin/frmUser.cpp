#include "frmUser.h"

#include "UserAccounts.h"
#include "UserGridDelegate.h"

#include <DbError.h>
#include <EnterMovesOn.h>
#include <ErrorReport.h>
#include <GridBinding.h>
#include <LoginState.h>
#include <MenuCommands.h>
#include <PasswordBox.h>
#include <PasswordHash.h>
#include <RecordsetModel.h>
#include <Seams.h>
#include <Twips.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <modFunction.h>
#include <modIni.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const kPassWord = "PassWord";

QString explanation()
{
    return QStringLiteral("简单说明:\n"
                          "  为保证数据的安全性,该系统采用三种用户级别来判定级别.\n"
                          "\n"
                          "  超级管理员 : 添加删除用户,修改删除库中数据,查看数据!\n"
                          "  管理员     : 修改删除数据,查看数据!\n"
                          "  普通用户   : 查看数据!\n"
                          "\n"
                          "(由于系统功能不是很多所以没加入更多的权限设定)\n");
}

bool within(const QWidget* widget, const QWidget* control)
{
    return widget == control || control->isAncestorOf(widget);
}

QLabel* fieldLabel(const QString& text, const char* name, QWidget* field, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(field);
    return label;
}

} // namespace

frmUser::frmUser(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmUser"));
    setWindowTitle(QStringLiteral("系统用户设置"));
    buildControls();

    m_model->setHeadings({{QStringLiteral("UserName"), QStringLiteral("用户名")},
        {QLatin1String(kPassWord), QStringLiteral("密码")},
        {QStringLiteral("UserLevel"), QStringLiteral("用户级别")}});
    m_model->setHiddenFields({QStringLiteral("UserID")});
    // Every row shows the same mask, never what is stored.
    m_model->setDisplayHook([this](int field, const QVariant& value) {
        return isPasswordField(field) ? QVariant(passwordMask()) : value;
    });
    // Nothing is written through the list's cells: names and levels are not changed here, and a
    // new password comes only from its own editor, which hands on what was typed.
    m_model->setEditHook([](int, QVariant&) { return false; });

    connect(m_add, &QPushButton::clicked, this, &frmUser::addUser);
    connect(m_delete, &QPushButton::clicked, this, &frmUser::deleteUser);
    connect(m_cancel, &QPushButton::clicked, this, &frmUser::cancel);
    connect(qApp, &QApplication::focusChanged, this, &frmUser::focusMoved);
}

frmUser::~frmUser() = default;

QString frmUser::passwordMask()
{
    return QStringLiteral("******");
}

void frmUser::buildControls()
{
    auto tw = [this](double twips) { return Twips::toPixelsX(twips, this); };

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollFrame"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A click on a control that takes no focus hands the focus to the nearest container that
    // does; the scroll area would thus take it from the field being left.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    m_frame = new QGroupBox;
    m_frame->setObjectName(QStringLiteral("Frame1"));
    scroll->setWidget(m_frame);

    m_userName = new UsrText(m_frame);
    m_userName->setObjectName(QStringLiteral("UsrUserName"));
    m_userName->setText(QString());
    modFunction::SetTag(m_userName, QStringLiteral("1"));
    for (int i = 0; i < 2; ++i) {
        QLineEdit* box = new QLineEdit(m_frame);
        box->setObjectName(QStringLiteral("txtPws1_%1").arg(i));
        PasswordBox::mask(box);
        modFunction::SetTag(box, QStringLiteral("1"));
        box->installEventFilter(this);
        EnterMovesOn::install(box);
        m_passwords[i] = box;
    }
    m_level = new QComboBox(m_frame);
    m_level->setObjectName(QStringLiteral("ComUserLevel"));
    m_level->setEditable(true);
    // A typed level is checked, never added to the list.
    m_level->setInsertPolicy(QComboBox::NoInsert);
    // All three levels are offered; the old list left 管理员 to be typed.
    m_level->addItems({QStringLiteral("普通用户"), QStringLiteral("管理员"), QStringLiteral("超级管理员")});
    m_level->setCurrentIndex(0);
    EnterMovesOn::install(m_level);

    for (QWidget* field :
        std::initializer_list<QWidget*> {m_userName, m_passwords[0], m_passwords[1], m_level})
        field->setFixedWidth(tw(2200));

    m_add = new QPushButton(QStringLiteral("添加"), m_frame);
    m_add->setObjectName(QStringLiteral("IsBAddUser"));
    m_delete = new QPushButton(QStringLiteral("删除"), m_frame);
    m_delete->setObjectName(QStringLiteral("IsBDel"));
    m_cancel = new QPushButton(QStringLiteral("取消"), m_frame);
    m_cancel->setObjectName(QStringLiteral("IsBCancel"));
    // A click on "取消" leaves the focus where it is: the window closes without first checking
    // the field the user is leaving.
    m_cancel->setFocusPolicy(Qt::TabFocus);

    m_hint = new QLabel(QStringLiteral("您可以直接修改表格中的密码来更改对应用户的密码!"), m_frame);
    m_hint->setObjectName(QStringLiteral("lblPasswordHint"));
    m_explanation = new QLabel(explanation(), m_frame);
    m_explanation->setObjectName(QStringLiteral("lblLabel1"));
    m_explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_explanation->setFrameShape(QFrame::StyledPanel);
    // Clear of the frame on every side, and never narrower than its longest line: the lines are
    // the explanation's own and are not broken anywhere else.
    m_explanation->setContentsMargins(tw(120), tw(90), tw(120), tw(90));
    m_explanation->setWordWrap(false);
    // A font whose Chinese characters are two blanks wide keeps the colons of the three levels
    // in one column.
    QFont fixed(QStringLiteral("WenQuanYi Micro Hei Mono"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPointSizeF(font().pointSizeF());
    m_explanation->setFont(fixed);
    m_explanation->setMinimumSize(m_explanation->sizeHint());

    m_grid = new QTableView(m_frame);
    m_grid->setObjectName(QStringLiteral("dgUser"));
    m_grid->setAccessibleName(QStringLiteral("系统用户信息设置"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->setDefaultSectionSize(tw(2000));
    m_grid->setMinimumHeight(Twips::toPixelsY(1500, this));
    m_gridCaption = new QLabel(QStringLiteral("系统用户信息设置"), m_frame);
    m_gridCaption->setObjectName(QStringLiteral("lblGridCaption"));
    m_gridCaption->setAlignment(Qt::AlignCenter);
    m_gridCaption->setFrameShape(QFrame::Panel);
    m_gridCaption->setFrameShadow(QFrame::Raised);
    m_gridCaption->setBuddy(m_grid);
    m_model = new RecordsetModel(this);
    m_delegate = new UserGridDelegate(
        m_model, [this](int row, const QString& password) { setTypedPassword(row, password); }, this);
    m_grid->setItemDelegate(m_delegate);

    auto* fields = new QGridLayout;
    fields->addWidget(fieldLabel(QStringLiteral("用户名:"), "lblUserName", m_userName, m_frame), 0, 0);
    fields->addWidget(m_userName, 0, 1);
    fields->addWidget(fieldLabel(QStringLiteral("用户密码:"), "lblPws1_0", m_passwords[0], m_frame), 1, 0);
    fields->addWidget(m_passwords[0], 1, 1);
    fields->addWidget(fieldLabel(QStringLiteral("在输入一次:"), "lblPws1_1", m_passwords[1], m_frame), 2, 0);
    fields->addWidget(m_passwords[1], 2, 1);
    fields->addWidget(fieldLabel(QStringLiteral("用户级别:"), "lblUserLevel", m_level, m_frame), 3, 0);
    fields->addWidget(m_level, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_cancel);
    fields->addLayout(buttons, 4, 0, 1, 2);
    // The fields keep their own height beside the taller explanation.
    fields->setRowStretch(5, 1);

    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addSpacing(tw(120));
    top->addWidget(m_explanation);
    top->addStretch(1);

    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->addLayout(top);
    frameLayout->addWidget(m_hint);
    frameLayout->addSpacing(tw(60));
    frameLayout->addWidget(m_gridCaption);
    frameLayout->setSpacing(tw(60));
    frameLayout->addWidget(m_grid, 1);

    setTabOrder(m_userName->txtText1(), m_passwords[0]);
    setTabOrder(m_passwords[0], m_passwords[1]);
    setTabOrder(m_passwords[1], m_level);
    setTabOrder(m_level, m_add);
    setTabOrder(m_add, m_delete);
    setTabOrder(m_delete, m_cancel);
    setTabOrder(m_cancel, m_grid);
}

bool frmUser::Form_Load()
{
    // Only a super administrator keeps the accounts, whatever road led to the window.
    if (LoginState::currentLevel() != 1) {
        modFunction::ShowMessage(MenuCommands::refusal(), 64, this);
        return false;
    }
    fixWindowFrame();
    const bool opened = ErrorReport::guard(this, QStringLiteral("打开用户管理"), [&] {
        connectForUsers();
        openUsers();
    });
    if (opened && !m_readOnly)
        m_userName->focusField();
    else if (opened)
        m_grid->setFocus(Qt::OtherFocusReason);
    return opened;
}

clsCurrentDb& frmUser::usersDb()
{
    return m_ownDb ? *m_ownDb : modFunction::Db();
}

void frmUser::connectForUsers()
{
    clsCurrentDb& db = modFunction::Db();
    if (UserAccounts::mayWriteUsers(db))
        return;
    QString offered = modIni::ReadIniValue(QStringLiteral("UserAdminRole")).trimmed();
    if (offered.isEmpty())
        offered = QStringLiteral("estate_users");
    Seams::RoleLogin login {offered, {}};
    const bool answered = Seams::dialogs().roleLogin(this,
        QStringLiteral("当前连接服务器所用的数据库角色不能修改用户。\n"
                       "请输入管理用户的数据库角色和它的密码:"),
        windowTitle(), &login);
    // Kept only for the login itself.
    const auto forget = [&login] {
        login.password.fill(QLatin1Char(' '));
        login.password.clear();
    };
    if (!answered || login.role.isEmpty()) {
        forget();
        makeReadOnly(QStringLiteral("没有以管理用户的数据库角色连接,"));
        return;
    }
    try {
        m_ownDb = db.openAsRole(login.role, login.password);
        forget();
    } catch (const DbError& e) {
        forget();
        qWarning("用户管理: %s", qUtf8Printable(e.details()));
        makeReadOnly(e.kind() == DbError::PasswordNeeded
                ? QStringLiteral("数据库角色“%1”的密码不对(或者服务器上没有这个角色),").arg(login.role)
                : QStringLiteral("无法以数据库角色“%1”连接:%2").arg(login.role, e.userMessage()));
        return;
    }
    if (!UserAccounts::mayWriteUsers(*m_ownDb)) {
        m_ownDb.reset();
        makeReadOnly(QStringLiteral("数据库角色“%1”也不能修改用户,").arg(login.role));
    }
}

void frmUser::makeReadOnly(const QString& why)
{
    m_readOnly = true;
    for (QWidget* control : std::initializer_list<QWidget*> {
             m_userName, m_passwords[0], m_passwords[1], m_level, m_add, m_delete})
        control->setEnabled(false);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_hint->setText(QStringLiteral("只读:当前的数据库角色不能修改用户"));
    modFunction::ShowMessage(why + QStringLiteral("用户列表只能查看,不能修改。"), 64, this);
}

void frmUser::fixWindowFrame()
{
    // The window keeps the size it opened with and has no minimise or maximise button.
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!frame)
        return;
    const QSize size = frame->size();
    frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    frame->setFixedSize(size);
}

void frmUser::openUsers()
{
    m_rs = usersDb().OpenRecordset(QStringLiteral("Select * from tblUser ORDER BY UserKey"));
    GridBinding::bind(m_grid, m_model, m_rs);
}

bool frmUser::isPasswordField(int field) const
{
    const RecordsetPtr rs = m_model->recordset();
    return rs && field >= 0
        && rs->fieldName(field).compare(QLatin1String(kPassWord), Qt::CaseInsensitive) == 0;
}

bool frmUser::eventFilter(QObject* watched, QEvent* event)
{
    const bool password = watched == m_passwords[0] || watched == m_passwords[1];
    if (event->type() == QEvent::FocusIn && password) {
        // Selecting at once would be undone by the click that gave the focus.
        auto* box = static_cast<QLineEdit*>(watched);
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    return ChildForm::eventFilter(watched, event);
}

void frmUser::focusMoved(QWidget* old, QWidget* now)
{
    // Only a move to another control of this window leaves a field; a message box, a menu, the
    // combo's list or another window taking the focus for a while does not.
    if (m_closing || !old || !now || !isAncestorOf(now))
        return;
    bool due = false;
    if (within(old, m_level) && !within(now, m_level))
        due = m_levelCheckDue = true;
    if (within(old, m_userName) && !within(now, m_userName))
        due = m_nameCheckDue = true;
    // The check waits until the focus has settled: a message box shown in the middle of a focus
    // change or of a button's press would leave the button half pressed.
    if (due)
        QTimer::singleShot(0, this, &frmUser::runDueChecks);
}

void frmUser::runDueChecks()
{
    if (m_levelCheckDue) {
        m_levelCheckDue = false;
        ErrorReport::guard(this, QStringLiteral("检查用户级别"), [&] { LevelCheck(); });
    }
    if (m_nameCheckDue) {
        m_nameCheckDue = false;
        ErrorReport::guard(this, QStringLiteral("检查用户名"), [&] { NameCheck(); });
    }
}

int frmUser::LevelCheck()
{
    if (m_closing)
        return 0;
    m_chosenLevel = UserAccounts::levelOfText(m_level->currentText());
    if (m_chosenLevel == 0) {
        modFunction::ShowMessage(QStringLiteral("请选择合法的职位!"), 64, this);
        m_level->setFocus(Qt::OtherFocusReason);
    }
    return m_chosenLevel;
}

bool frmUser::NameCheck()
{
    if (m_closing || !m_rs)
        return false;
    m_nameFree = true;
    // Counted without narrowing the list: the row the user clicked to leave the field stays the
    // current one, so a password typed next goes to the user the user chose.
    const QString name = m_userName->text();
    const int field = m_rs->fieldIndex(QStringLiteral("UserName"));
    int found = 0;
    for (int row = 0; row < m_rs->RecordCount(); ++row) {
        if (QString::compare(modFunction::ValueText(m_rs->valueAt(row, field)), name, Qt::CaseInsensitive)
            == 0)
            ++found;
    }
    if (found > 0) {
        modFunction::ShowMessage(QStringLiteral("库里已经有改用名,请输入新的用户名称!"), 64, this);
        m_userName->focusField();
        m_nameFree = false;
    }
    return m_nameFree;
}

void frmUser::addUser()
{
    // "添加" runs both checks itself; the ones leaving a field asked for are no longer due.
    m_levelCheckDue = m_nameCheckDue = false;
    if (m_readOnly)
        return;
    ErrorReport::guard(this, QStringLiteral("添加用户"), [&] {
        if (m_passwords[0]->text() != m_passwords[1]->text()) {
            modFunction::ShowMessage(QStringLiteral("输入的密码二次不一致,请确认!"), 64, this);
            m_passwords[0]->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (!modFunction::CheckRequiredFields(this, {m_userName, m_passwords[0], m_passwords[1]}))
            return;
        const int level = LevelCheck();
        if (level == 0 || !NameCheck())
            return;

        const QString name = m_userName->text();
        // Hashing takes a moment; it is done before the database is locked for the addition.
        const QString stored = PasswordHash::hash(m_passwords[0]->text());
        bool taken = false;
        {
            // The list may be older than the table: another workstation may have added the name
            // since. Two users of one name could neither of them log in.
            clsCurrentDb& db = usersDb();
            clsCurrentDb::Transaction transaction(db);
            taken = UserAccounts::nameTaken(db, name);
            if (!taken) {
                m_rs->AddNew();
                m_rs->setValue(QStringLiteral("UserName"), name);
                m_rs->setValue(QLatin1String(kPassWord), stored);
                m_rs->setValue(QStringLiteral("UserID"), level);
                m_rs->setValue(QStringLiteral("UserLevel"), level);
                m_rs->Update();
                try {
                    transaction.commit();
                } catch (const DbError&) {
                    openUsers(); // the list shows the row the database did not keep
                    throw;
                }
            }
        }
        if (taken) {
            openUsers();
            modFunction::ShowMessage(QStringLiteral("库里已经有改用名,请输入新的用户名称!"), 64, this);
            m_userName->focusField();
            return;
        }

        // The level combo keeps its text for the next user.
        m_userName->setText(QString());
        m_passwords[0]->setText(QString());
        m_passwords[1]->setText(QString());
        GridBinding::bind(m_grid, m_model, m_rs);
    });
}

void frmUser::deleteUser()
{
    if (m_readOnly)
        return;
    ErrorReport::guard(this, QStringLiteral("删除用户"), [&] {
        if (!m_rs || !m_rs->hasCurrent()) {
            modFunction::ShowMessage(QStringLiteral("请先在表格中选中要删除的用户!"), 64, this);
            return;
        }
        const QString name = modFunction::ValueText(m_rs->value(QStringLiteral("UserName")));
        const int levelShown = m_rs->value(QStringLiteral("UserLevel")).toInt();
        const QString onlyOne = QStringLiteral("不能删除唯一一个超级管理员!");
        if (UserAccounts::isOnlySuperAdministrator(usersDb(), name, levelShown)) {
            modFunction::ShowMessage(onlyOne, 64, this);
            return;
        }
        if (modFunction::ShowMessage(
                QStringLiteral("您确认要删除 用户:") + name + QStringLiteral("的相关信息?"), 33, this)
            == 2)
            return;

        bool refused = false;
        {
            // Asked again under the write lock: while the question was open, another workstation
            // may have deleted the other super administrator.
            clsCurrentDb& db = usersDb();
            clsCurrentDb::Transaction transaction(db);
            refused = UserAccounts::isOnlySuperAdministrator(db, name, levelShown);
            if (!refused) {
                m_rs->Delete();
                try {
                    transaction.commit();
                } catch (const DbError&) {
                    openUsers(); // the user is still in the table
                    throw;
                }
            }
        }
        if (refused)
            modFunction::ShowMessage(onlyOne, 64, this);
    });
}

void frmUser::setTypedPassword(int row, const QString& password)
{
    if (m_closing || !m_rs || m_readOnly)
        return;
    // The grid is in the middle of committing its editor: a message box now would take the
    // editor away under it. The password is written at once; what there is to tell waits until
    // the grid has finished.
    if (password.isEmpty()) {
        tellLater(QStringLiteral("新密码不能为空,该用户的密码没有修改!"));
        return;
    }
    try {
        const QString stored = PasswordHash::hash(password);
        m_rs->setPosition(row);
        m_rs->setValue(QLatin1String(kPassWord), stored);
        m_rs->Update();
        tellLater(QStringLiteral("密码已修改"));
    } catch (const DbError& e) {
        // Another workstation's change since the list was read stays, and the list shows it.
        qWarning("修改密码: %s", qUtf8Printable(e.details()));
        tellLater(m_model->refusedEdit(e, row, QStringLiteral("修改密码")));
    } catch (...) {
        tellLater(QStringLiteral("修改密码"), std::current_exception());
    }
}

void frmUser::tellLater(const QString& action, std::exception_ptr failure)
{
    QTimer::singleShot(0, this, [this, action, failure] {
        ErrorReport::guard(this, action, [&] { std::rethrow_exception(failure); });
    });
}

void frmUser::tellLater(const QString& message)
{
    QTimer::singleShot(0, this, [this, message] { modFunction::ShowMessage(message, 64, this); });
}

void frmUser::cancel()
{
    // From here on the checks of the fields being left do nothing, while the window closes.
    m_closing = true;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void frmUser::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    ErrorReport::guard(this, QStringLiteral("关闭窗口"), [&] {
        m_model->setRecordset(nullptr);
        if (m_rs)
            m_rs->Close();
        m_rs.reset();
        // The user-management role's connection ends with the window's work.
        m_ownDb.reset();
    });
    ChildForm::closeEvent(event);
}

#include "moc_frmUser.cpp"
