/*
 * Shared login state; the level text is read as a number, 0 when it is not one.
 */
#include "LoginState.h"

namespace LoginState {

bool LoginSucceeded = false;
QString CurrentUserName;
QString CurrentUserLevel;
QString SelectedOwnerNumber;

int currentLevel()
{
    return CurrentUserLevel.trimmed().toInt();
}

} // namespace LoginState
