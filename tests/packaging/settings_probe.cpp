// The program's own way of finding its settings file and its database, run from wherever it is
// copied to (the installed bin folder, a copy's folder), as the installed program would run it.
// Prints three lines: the settings file, the database found, and the settings file written to
// after a login. Exits 3 where the program would have to ask for the database.
#include <DatabaseLocation.h>
#include <Seams.h>
#include <modFunction.h>
#include <modIni.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

class NoDialogs : public Seams::Dialogs
{
public:
    int message(QWidget*, const QString&, int, const QString&) override { std::exit(3); }
    void plainMessage(QWidget*, const QString&) override { std::exit(3); }
    QString input(QWidget*, const QString&, const QString&, const QString&) override { std::exit(3); }
    QString password(QWidget*, const QString&, const QString&) override { std::exit(3); }
    bool newAdministrator(QWidget*, const QString&, Seams::NewAdministrator*) override { std::exit(3); }
    bool roleLogin(QWidget*, const QString&, const QString&, Seams::RoleLogin*) override { std::exit(3); }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Seams::installRealLayers();
    Seams::install(std::make_unique<NoDialogs>());
    std::printf("%s\n", qPrintable(modIni::settingsFilePath()));
    std::printf("%s\n", qPrintable(modFunction::LocateDatabaseFile().text()));
    // What the login window writes after a successful login.
    modIni::WriteIniValue(QStringLiteral("UserName"), QStringLiteral("probe"));
    std::printf("%s\n", qPrintable(modIni::settingsFilePath()));
    return 0;
}
