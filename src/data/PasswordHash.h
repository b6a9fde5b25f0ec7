#pragma once

#include <QString>

// The stored form of a password: libsodium's Argon2id encoded text
// ("$argon2id$v=19$m=…,t=…,p=…$salt$hash"), each with a random salt of its own.
namespace PasswordHash {

// Throws std::runtime_error when the hash cannot be made (out of memory).
QString hash(const QString& password);

// True when the stored text is in hash form and was made from this password.
bool verify(const QString& stored, const QString& password);

// The hash form of a password nobody has, made once per run: checking a refused login against it
// takes as long as checking a real user's password.
QString dummyHash();

// A stored value that is not in hash form is a password kept in the clear by an older file.
bool isHashForm(const QString& stored);

// How many checks of a password against a hash this run has made (every refusal must cost one).
int verificationCount();

// Tests make many users; this lowers the work factors for the rest of the process.
void useFastParametersForTests();

} // namespace PasswordHash
