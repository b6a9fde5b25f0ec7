#pragma once

#include "Command.h"

// "estate-office-db split FILE --meter 名称 --date yyyy-MM-dd [--dry-run]": a shared meter's month
// split among the households, printed as tab-separated lines and recorded unless it is a dry run.
// Exit status 0 done, 1 refused or failed (nothing recorded).
namespace SplitCommand {

Tool::Command command();

} // namespace SplitCommand
