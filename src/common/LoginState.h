#pragma once

#include <QString>

// Who is logged in, for the rest of the run, and the owner the search hands to the register.
namespace LoginState {

extern bool LoginSucceeded;
extern QString CurrentUserName;
extern QString CurrentUserLevel; // "1", "2" or "3"
extern QString SelectedOwnerNumber;

// CurrentUserLevel read as a whole number (0 when it is not one).
int currentLevel();

} // namespace LoginState
