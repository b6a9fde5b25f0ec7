/*
 * Builds, on first use, the static tables of top-level menus and their entries, and answers both
 * access questions from those same entries. entryFor finds a window's entry by scanning the table.
 * mayOpen applies the entry's Admits to a level. windowRefuses applies the entry's separate flag,
 * which only ever shuts out level 3. A window with no entry gets false from both, so the menu
 * check refuses it while the window check lets it through.
 */
#include "MenuCommands.h"

namespace MenuCommands {

namespace {

// Turns an Admits value into a test on the level. For example, level 2 passes NotOrdinaryUser (2
// != 3) but fails SuperAdministrator (2 != 1).
bool admitted(Admits admits, int level)
{
    switch (admits) {
    case Admits::SuperAdministrator:
        return level == 1;
    case Admits::NotOrdinaryUser:
        return level != 3;
    case Admits::Everyone:
        return true;
    }
    // Reached only for a value outside the three enumerators, which then admits nobody.
    return false;
}

// An entry that opens a window; its system command stays empty. The default shortcut is an empty
// sequence, which gives the action no shortcut.
Entry form(const char* menu, const char* name, const QString& caption, FormCommand command, Admits admits,
    bool refusesOrdinaryUser, const QKeySequence& shortcut = {})
{
    Entry e;
    e.menu = menu;
    e.objectName = name;
    e.caption = caption;
    e.shortcut = shortcut;
    e.form = command;
    e.admits = admits;
    e.windowRefusesOrdinaryUser = refusesOrdinaryUser;
    return e;
}

// An entry that runs a system command; its admits stays Everyone and its window flag stays false,
// so these commands are never gated by level here.
Entry system(const char* menu, const char* name, const QString& caption, SystemCommand command)
{
    Entry e;
    e.menu = menu;
    e.objectName = name;
    e.caption = caption;
    e.system = command;
    return e;
}

} // namespace

const std::vector<Menu>& menus()
{
    // A function-local static: built once on the first call, and the returned reference stays
    // valid for the rest of the run. Each object name here must match the menu field of its
    // entries, because mdiFrm looks menus up by that name with map::at, which throws for a missing
    // one.
    static const std::vector<Menu> table = {
        {"mnu_SysTem", QStringLiteral("系统设置(&F)")},
        {"mnuAdd", QStringLiteral("基本信息(&A)")},
        {"mnubrowse", QStringLiteral("数据录入信息管理(&B)")},
        {"mnuFy", QStringLiteral("费用管理")},
    };
    return table;
}

const std::vector<Entry>& entries()
{
    using A = Admits;
    // Entries appear in each menu in this order. entryFor stops at the first entry whose form
    // matches, so a second entry for the same FormCommand would be ignored by both access checks.
    static const std::vector<Entry> table = {
        form("mnu_SysTem", "mnu_UserSetting", QStringLiteral("用户管理(&U)"), FormCommand::UserSetting,
            A::SuperAdministrator, false),
        system("mnu_SysTem", "mnuCopyData", QStringLiteral("系统数据备份"), SystemCommand::Backup),
        system("mnu_SysTem", "mnu_LoginAgain", QStringLiteral("重新登陆(&R)"), SystemCommand::LoginAgain),
        system("mnu_SysTem", "mnu_Exit", QStringLiteral("退出系统(&X)"), SystemCommand::Exit),
        form("mnuAdd", "mnuCategory", QStringLiteral("楼房信息管理"), FormCommand::Category,
            A::SuperAdministrator, true),
        form("mnuAdd", "mnuSubCategory", QStringLiteral("房屋信息管理"), FormCommand::SubCategory,
            A::SuperAdministrator, true),
        form("mnuAdd", "mnuClass", QStringLiteral("计数类型"), FormCommand::Class, A::SuperAdministrator,
            true),
        form("mnuAdd", "mnuSubject", QStringLiteral("项目信息"), FormCommand::Subject, A::SuperAdministrator,
            true),
        form("mnuAdd", "mnuSharedMeter", QStringLiteral("公摊表信息"), FormCommand::SharedMeter,
            A::SuperAdministrator, true),
        form("mnubrowse", "mnu_AddFolder", QStringLiteral("业主信息录入(&M)..."), FormCommand::Member,
            A::NotOrdinaryUser, true),
        form("mnubrowse", "mnu_AddSound", QStringLiteral("业主信息查找(&E)"), FormCommand::Find, A::Everyone,
            false, QKeySequence(Qt::CTRL | Qt::Key_H)),
        form("mnubrowse", "mnuMemberImport", QStringLiteral("导入住户..."), FormCommand::MemberImport,
            A::NotOrdinaryUser, true),
        form("mnuFy", "mnuKcRoom", QStringLiteral("费用数据录入"), FormCommand::FeeEntry, A::NotOrdinaryUser,
            true),
        form("mnuFy", "mnuReadings", QStringLiteral("抄表录入"), FormCommand::Readings, A::NotOrdinaryUser,
            true),
        form("mnuFy", "mnuReadingImport", QStringLiteral("导入读数..."), FormCommand::ReadingImport,
            A::NotOrdinaryUser, true),
        form("mnuFy", "mnuSharedSplit", QStringLiteral("公摊分摊"), FormCommand::SharedSplit,
            A::NotOrdinaryUser, true),
        form(
            "mnuFy", "mnuFkcRoom", QStringLiteral("费用数据查询"), FormCommand::FeeQuery, A::Everyone, false),
        // Every level opens the money windows; only administrators take payments in them, and only
        // a super administrator voids one. The windows check that themselves.
        form("mnuFy", "mnuPayment", QStringLiteral("收费登记"), FormCommand::Payment, A::Everyone, false),
        form("mnuFy", "mnuArrears", QStringLiteral("欠费查询"), FormCommand::Arrears, A::Everyone, false),
        form("mnuFy", "mnuBills", QStringLiteral("缴费通知单"), FormCommand::Bills, A::Everyone, false),
        form("mnuFy", "mnuCollection", QStringLiteral("收费统计"), FormCommand::Collection, A::Everyone,
            false),
        // The office's closing: a collector's day is closed by an administrator, months only by a
        // super administrator, who alone also reads the trail and marks meter changes afterwards.
        form("mnuFy", "mnuDayClosing", QStringLiteral("日结"), FormCommand::DayClosing, A::NotOrdinaryUser, true),
        form("mnuFy", "mnuMonthClosing", QStringLiteral("月结"), FormCommand::MonthClosing, A::SuperAdministrator,
            true),
        form("mnuFy", "mnuReadingReview", QStringLiteral("读数核对"), FormCommand::ReadingReview,
            A::SuperAdministrator, true),
        form("mnuFy", "mnuTrail", QStringLiteral("操作记录"), FormCommand::Trail, A::SuperAdministrator, true),
        // Late fees and rounding change what every household owes: a super administrator's.
        form("mnuFy", "mnuFeeRules", QStringLiteral("收费规则"), FormCommand::FeeRules, A::SuperAdministrator, true),
    };
    return table;
}

const Entry* entryFor(FormCommand command)
{
    // System entries hold an empty form, and an empty optional never compares equal to a
    // FormCommand, so only window entries can match.
    for (const Entry& e : entries()) {
        if (e.form == command)
            return &e;
    }
    return nullptr;
}

bool mayOpen(FormCommand command, int level)
{
    const Entry* e = entryFor(command);
    // With no entry, the answer is false, and runFormCommand shows the refusal.
    return e && admitted(e->admits, level);
}

bool windowRefuses(FormCommand command, int level)
{
    const Entry* e = entryFor(command);
    // Separate from mayOpen. Level 2 asking for MonthClosing fails mayOpen (SuperAdministrator
    // only), yet gets false here, because this flag concerns level 3 alone.
    return e && e->windowRefusesOrdinaryUser && level == 3;
}

QString refusal()
{
    // The same text serves both the menu check and the window's own check, so the user cannot tell
    // which one refused.
    return QStringLiteral("权限不足,无法完成此动作!");
}

} // namespace MenuCommands
