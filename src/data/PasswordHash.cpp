/*
 * Hashes and checks passwords with libsodium's Argon2id and starts the library once per process
 * before its first use. A process-wide flag lowers the work factors of every later hash. A counter
 * records each check that reaches libsodium, including checks against the dummy hash.
 */
#include "PasswordHash.h"

#include <atomic>
#include <mutex>
#include <sodium.h>
#include <stdexcept>

namespace {

// Set once by useFastParametersForTests and never reset; hash reads it on each call.
std::atomic<bool> g_fast {false};
std::atomic<int> g_verifications {0};

void initSodium()
{
    // If sodium_init fails, the exception leaves the flag unset, so the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium could not be initialised");
    });
}

} // namespace

namespace PasswordHash {

QString hash(const QString& password)
{
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const unsigned long long ops = g_fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = g_fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), ops, mem,
            crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool verify(const QString& stored, const QString& password)
{
    // A cleartext or empty stored value is refused before any libsodium work and is not counted.
    if (!isHashForm(stored))
        return false;
    initSodium();
    // Counted before the check, so matches and refusals each add one.
    ++g_verifications;
    const QByteArray encoded = stored.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(
               encoded.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size()))
        == 0;
}

QString dummyHash()
{
    // Built once on the first call: 32 random bytes in base64 serve as a password nobody can type.
    static const QString dummy = [] {
        initSodium();
        unsigned char random[32];
        randombytes_buf(random, sizeof random);
        return hash(
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random).toBase64()));
    }();
    return dummy;
}

bool isHashForm(const QString& stored)
{
    // Both Argon2 variants count as hash form; crypto_pwhash_str_verify reads the algorithm from
    // the encoded text.
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

int verificationCount()
{
    return g_verifications;
}

void useFastParametersForTests()
{
    g_fast = true;
}

} // namespace PasswordHash
