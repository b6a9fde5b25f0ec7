#pragma once

#include "Command.h"

// "estate-office-db readings FILE SHEET --item 科目 --date yyyy-MM-dd": a meter reader's sheet
// recorded from a terminal with the checks of the readings window. Exit status 0 done, 1 refused or
// failed (nothing recorded), and a dry run ends as the run would.
namespace ReadingsCommand {

Tool::Command command();

} // namespace ReadingsCommand
