#pragma once

#include <QStringList>

// "estate-office-db readings FILE SHEET --item 科目 --date yyyy-MM-dd": a meter reader's sheet
// recorded from a terminal with the checks of the readings window.
namespace ReadingsCommand {

// The usage lines of the command, for the tool's help.
const char* usage();

// Returns the exit status: 0 done, 1 refused or failed (nothing recorded), 2 wrong use.
int run(QStringList args);

} // namespace ReadingsCommand
