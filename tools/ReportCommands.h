#pragma once

#include "Command.h"

// The commands that read an office's records for printing and office automation: the bill
// statements, the households that owe, the receipts of a period, the households' balances and
// deposits, the trail of changes and the check of the money record. They open the database for
// reading only.
namespace ReportCommands {

Tool::Command statementsCommand();
Tool::Command arrearsCommand();
Tool::Command receiptsCommand();
Tool::Command balancesCommand();
Tool::Command historyCommand();
Tool::Command checkCommand();

} // namespace ReportCommands
