// The estate office program: starts at the login window; the main window follows a login.
#include <AppIcon.h>
#include <Balances.h>
#include <ChineseTexts.h>
#include <DatabaseCreator.h>
#include <EnterPressesButtons.h>
#include <LockWaitDialog.h>
#include <ProgramWindows.h>
#include <Seams.h>
#include <WholeTexts.h>
#include <frmLogin.h>
#include <modFunction.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Without a display the toolkit would stop the program with an abort and a core dump; the user
// reads one sentence instead.
bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// A login without a desktop session (su, ssh with X forwarding, a bare X server) has no runtime
// folder; the toolkit then makes the same private one itself, but says so on the console at every
// start.
void provideRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const passwd* user = getpwuid(geteuid());
    if (!user)
        return;
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/runtime-" + QByteArray(user->pw_name);
    if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return;
    qputenv("XDG_RUNTIME_DIR", folder);
}

} // namespace

int main(int argc, char** argv)
{
    if (!displayAvailable()) {
        std::fputs(
            "错误: 没有可用的图形显示(DISPLAY 未设置)。本程序是桌面程序,请在图形桌面中运行。\n", stderr);
        return 1;
    }
    provideRuntimeFolder();
    QApplication app(argc, argv);
    // Qt's own texts (editing menus, calendars, standard dialogs) in Chinese whatever the
    // machine's language, and Enter on a focused button pressing it in every window.
    ChineseTexts::install();
    EnterPressesButtons::install();
    // Every field holds the whole of what is typed or pasted into it, never a silently cut text.
    WholeTexts::install();
    // The name boxes without a title of their own show; window captions carry their own suffix.
    QApplication::setApplicationName(QStringLiteral("翠湖苑小区物业管理系统"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    // The desktop matches the windows to the installed menu entry and its icon.
    QApplication::setDesktopFileName(QStringLiteral("estate-office"));
    QApplication::setWindowIcon(appIcon());

    // Real message boxes, input box, program end and clock; the gateway opens whatever file the
    // common module locates.
    Seams::installRealLayers();
    // A wait for another workstation shows itself, with 取消.
    LockWaitDialog::install();
    modFunction::InstallDatabaseLocator();
    // At the first start the database prompt can make a new database, as the database tool does.
    modFunction::InstallDatabaseMaker(&DatabaseCreator::createEmpty);
    // Credits of charges below nothing that an older version or an old installation left
    // uncredited go to the households' balances, once, after the first login.
    modFunction::InstallAfterLogin([](clsCurrentDb& db) { Balances::takeCreditsOnce(db, QDate::currentDate()); });

    frmLogin login(programWindows());
    login.Form_Load();
    login.show();
    const int exitCode = app.exec();
    // Closing the main window ends the program here; the connection is closed cleanly.
    modFunction::ReleaseDatabase();
    return exitCode;
}
