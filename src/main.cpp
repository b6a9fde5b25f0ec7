// The estate office program: starts at the login window; the main window follows a login.
#include <AppIcon.h>
#include <DatabaseCreator.h>
#include <LockWaitDialog.h>
#include <ProgramWindows.h>
#include <Seams.h>
#include <frmLogin.h>
#include <modFunction.h>

#include <QApplication>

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
    // A wait for another workstation shows itself, with 取消.
    LockWaitDialog::install();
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
