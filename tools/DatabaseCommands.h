#pragma once

#include "Command.h"

// The commands that make or mend a database as a whole: a new one, a copy between a file and a
// server, an old installation's brought in, a user's lost password set anew, a household's code
// for the residents' web page made anew.
namespace DatabaseCommands {

Tool::Command createCommand();
Tool::Command copyCommand();
Tool::Command importCommand();
Tool::Command passwdCommand();
Tool::Command accessCodeCommand();

} // namespace DatabaseCommands
