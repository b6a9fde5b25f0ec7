// The estate office program: starts at the login window; the main window follows a login.
#include <AppIcon.h>
#include <DatabaseCreator.h>
#include <Seams.h>
#include <frmCategory.h>
#include <frmClass.h>
#include <frmFind.h>
#include <frmLogin.h>
#include <frmMember.h>
#include <frmRoom1.h>
#include <frmRoom2.h>
#include <frmSubCategory.h>
#include <frmSubject.h>
#include <frmUser.h>
#include <modFunction.h>

#include <QApplication>

namespace {

// Every window the main window's menus open. A new window is its folder under src/ and one line here.
WindowList programWindows()
{
    return {
        {FormCommand::UserSetting, [] { return new frmUser; }},
        {FormCommand::Category, [] { return new frmCategory; }},
        {FormCommand::SubCategory, [] { return new frmSubCategory; }},
        {FormCommand::Class, [] { return new frmClass; }},
        {FormCommand::Subject, [] { return new frmSubject; }},
        {FormCommand::Member, [] { return new frmMember; }},
        {FormCommand::Find, [] { return new frmFind; }},
        {FormCommand::FeeEntry, [] { return new frmRoom1; }},
        {FormCommand::FeeQuery, [] { return new frmRoom2; }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The name boxes without a title of their own show; window captions carry their own suffix.
    QApplication::setApplicationName(QStringLiteral("翠湖苑小区物业管理系统"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    // The desktop matches the windows to the installed menu entry and its icon.
    QApplication::setDesktopFileName(QStringLiteral("estate-office"));
    QApplication::setWindowIcon(appIcon());

    // Real message boxes, input box, program end and clock; the gateway opens whatever file the
    // common module locates.
    Seams::installRealLayers();
    modFunction::InstallDatabaseLocator();
    // At the first start the database prompt can make a new database, as the database tool does.
    modFunction::InstallDatabaseMaker(&DatabaseCreator::createEmpty);

    frmLogin login(programWindows());
    login.Form_Load();
    login.show();
    const int exitCode = app.exec();
    // Closing the main window ends the program here; the connection is closed cleanly.
    modFunction::ReleaseDatabase();
    return exitCode;
}
