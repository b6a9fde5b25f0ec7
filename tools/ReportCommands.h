#pragma once

#include "Command.h"

// The commands that read an office's records for printing and office automation: the bill
// statements, the households that owe and the receipts of a period. They open the database for
// reading only.
namespace ReportCommands {

Tool::Command statementsCommand();
Tool::Command arrearsCommand();
Tool::Command receiptsCommand();

} // namespace ReportCommands
