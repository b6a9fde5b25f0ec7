#pragma once

#include <QString>

// A user's new password set from the terminal, for an office that has lost the password of its
// only super administrator and so cannot reach user management any more. The password is kept
// only in hash form, as every password the program stores.
namespace PasswordReset {

// Sets the password of the user of that name (letter case ignored, as at login) in the database
// file at `path`, or in the server database a connection string names. Returns false with the reason, in the program's language, in *error; nothing
// is changed then.
bool run(const QString& path, const QString& userName, const QString& password, QString* error);

// Whether the role a server connection string names may set passwords: the clerks' role may only
// read users, the office's user-management role may write them. Asked before the new password is,
// so that nobody types it for nothing. Always true for a file. False with the reason in *error.
bool mayChangePasswords(const QString& path, QString* error);

} // namespace PasswordReset
