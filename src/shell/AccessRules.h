#pragma once

#include "FormCommand.h"

// Which user level may open which window from the menu: 1 super administrator, 2 administrator,
// 3 ordinary user. The system commands (backup, re-login, exit) are open to everyone and have no
// entry here.
namespace AccessRules {

bool mayOpen(FormCommand command, int level);

} // namespace AccessRules
