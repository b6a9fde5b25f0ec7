#pragma once

#include "FormCommand.h"

#include <QKeySequence>
#include <QString>
#include <optional>
#include <vector>

// The one table of the main window's menus. It drives both the menus that are built and the
// access rules that the commands apply, so that the two can never disagree.
namespace MenuCommands {

// Which user levels the menu lets through: 1 super administrator, 2 administrator, 3 ordinary user.
enum class Admits {
    SuperAdministrator, // level 1 only
    NotOrdinaryUser, // every level but 3
    Everyone,
};

// The system commands of the first menu, which open no window.
enum class SystemCommand { Backup, LoginAgain, Exit };

struct Menu
{
    const char* objectName;
    QString caption;
};

struct Entry
{
    const char* menu; // object name of the top-level menu
    const char* objectName;
    QString caption;
    QKeySequence shortcut;
    std::optional<FormCommand> form; // the window the entry opens, or
    std::optional<SystemCommand> system; // the system command it runs
    Admits admits = Admits::Everyone;
    // The window refuses an ordinary user itself when it opens, whatever road led to it.
    bool windowRefusesOrdinaryUser = false;
};

// The top-level menus and their entries, in the order the menu bar shows them.
const std::vector<Menu>& menus();
const std::vector<Entry>& entries();

// The entry that opens the window; nullptr for a window without one.
const Entry* entryFor(FormCommand command);

// Whether the menu lets a user of this level open the window.
bool mayOpen(FormCommand command, int level);
// Whether the window itself refuses a user of this level when it opens.
bool windowRefuses(FormCommand command, int level);

// The message every refusal shows.
QString refusal();

} // namespace MenuCommands
