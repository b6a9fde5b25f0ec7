#pragma once

#include "Command.h"

// "estate-office-db residents FILE SHEET": a sheet of residents added to the register from a
// terminal with the checks and the report of 导入住户, whole or not at all. Exit status 0 done, 1
// refused or failed (nothing written), and a dry run ends as the run would.
namespace ResidentsCommand {

Tool::Command command();

} // namespace ResidentsCommand
