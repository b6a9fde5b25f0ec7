#pragma once

#include <QString>
#include <optional>

// Checks a name and password against the users of the database. The name is matched by the
// database's own text equality, which ignores letter case; a name held by two or more users is
// never accepted. A password kept in the clear by an older file is replaced by its hash form at
// the first login that matches it.
namespace LoginCheck {

// The user's level when accepted, nothing otherwise. Database errors reach the caller as DbError.
std::optional<int> check(const QString& userName, const QString& password);

} // namespace LoginCheck
