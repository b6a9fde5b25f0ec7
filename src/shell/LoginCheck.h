#pragma once

#include <QString>
#include <optional>

// Checks a name and password against the users of the database. The name is matched by the
// database's own text equality, which ignores letter case; a name held by two or more users is
// never accepted. A password kept in the clear by an older file is replaced by its hash form at
// the first login that matches it, and when the database cannot take the change (read-only, or
// held by another workstation) the login still succeeds and the next one tries again.
//
// Every refusal costs the time of one password hash, whether the name is unknown or the password
// wrong, so that the time of an answer does not tell which names exist.
namespace LoginCheck {

// The accepted row's level as stored (which may be a level the program does not know), nothing
// when refused. Database errors reach the caller as DbError.
std::optional<int> check(const QString& userName, const QString& password);

// Whether a stored level is one the program knows: 1, 2 or 3.
bool isKnownLevel(int level);

} // namespace LoginCheck
