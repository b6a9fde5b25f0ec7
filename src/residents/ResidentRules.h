#pragma once

#include <QString>

class clsCurrentDb;

// The resident register's rules that need no window, for every road by which residents come in:
// the register's own Save and the import of a sheet of residents. Database errors reach the caller
// as DbError.
namespace ResidentRules {

// Whether a resident has this owner number already. Run inside the write's transaction, so that
// two workstations cannot both take a free number.
bool numberTaken(clsCurrentDb& db, const QString& number);

// The register's digits-only fields (owner number, age, telephone) hold nothing but digits.
bool digitsOnly(const QString& text);

} // namespace ResidentRules
