/*
 * Sets up a whole test desk in a fixed order: the fakes are installed, the fake clock is set to
 * 9:30 on the estate's day, the estate's database is seeded, the user level is set, and an mdi
 * main window is built whose three form commands each create a new form. The open methods all go
 * through that window, and takeMessages reads the fake dialogs' record and empties it.
 */
#include "ReadingDesk.h"

#include <LoginState.h>
#include <MainWindows.h>
#include <frmMemberImport.h>
#include <frmReadingImport.h>
#include <frmReadings.h>

#include <QApplication>

ReadingDesk::ReadingDesk()
{
    QApplication::setQuitOnLastWindowClosed(false);
    fakes = Fakes::install();
    fakes.clock->when = QDateTime(ReadingEstate::month(), QTime(9, 30));
    estate = std::make_unique<ReadingEstate>();
    LoginState::CurrentUserLevel = QStringLiteral("2");
    WindowList windows {
        {FormCommand::Readings, [] { return new frmReadings; }},
        {FormCommand::ReadingImport, [] { return new frmReadingImport; }},
        {FormCommand::MemberImport, [] { return new frmMemberImport; }},
    };
    window = std::make_unique<mdiFrm>(windows);
    MainWindows::showActive(window.get(), 1200, 760);
}

ReadingDesk::~ReadingDesk()
{
    // The window goes before the estate, whose destructor clears the database locator.
    window.reset();
    estate.reset();
    LoginState::CurrentUserLevel.clear();
}

frmReadings* ReadingDesk::openReadings()
{
    return MainWindows::open<frmReadings>(*window, FormCommand::Readings);
}

frmReadingImport* ReadingDesk::openReadingImport()
{
    return MainWindows::open<frmReadingImport>(*window, FormCommand::ReadingImport);
}

frmMemberImport* ReadingDesk::openMemberImport()
{
    return MainWindows::open<frmMemberImport>(*window, FormCommand::MemberImport);
}

QStringList ReadingDesk::takeMessages()
{
    const QStringList out = fakes.dialogs->messages();
    fakes.dialogs->clear();
    return out;
}
