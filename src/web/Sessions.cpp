/*
 * Keeps the signed-in sessions in a hash from a random token to its member, with the times it was
 * opened and last used, all behind one mutex. open makes the token, then makes room when the hash
 * is full; member looks a token up and counts it as a use; close drops it. Expiry is never timed:
 * a session is checked and removed only when touched, or swept when the hash is full.
 */
#include "Sessions.h"

#include <QRandomGenerator>

Sessions::Sessions()
    : Sessions(Rules())
{
}

Sessions::Sessions(Rules rules)
    : m_rules(rules)
{
}

bool Sessions::expired(const Session& s, qint64 now) const
{
    // Strictly greater, so a session is still valid at exactly its limit: used at 0 with idleMs
    // 1200000, it is valid at 1200000 and expired at 1200001.
    return now - s.used > m_rules.idleMs || now - s.opened > m_rules.longestMs;
}

QByteArray Sessions::open(qint64 member, qint64 now)
{
    // 256 bits from the system's source of randomness: a token cannot be guessed.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    // 32 bytes in URL-safe base64 without padding are 43 characters, all usable in a cookie; made
    // before taking the lock.
    const QByteArray token = QByteArray(reinterpret_cast<const char*>(words), sizeof words)
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const std::lock_guard<std::mutex> lock(m_lock);
    // Expired sessions are swept only when the hash is full, so ordinary opens do not walk every
    // session.
    if (m_sessions.size() >= m_rules.most) {
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if (expired(*it, now))
                it = m_sessions.erase(it);
            else
                ++it;
        }
    }
    // Still full: the least recently used session gives way.
    if (m_sessions.size() >= m_rules.most) {
        auto oldest = m_sessions.begin();
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
            if (it->used < oldest->used)
                oldest = it;
        }
        m_sessions.erase(oldest);
    }
    m_sessions.insert(token, Session {member, now, now});
    return token;
}

std::optional<qint64> Sessions::member(const QByteArray& token, qint64 now)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return std::nullopt;
    if (expired(*it, now)) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    // Restarts the idle time; the limit counted from opening stays.
    it->used = now;
    return it->member;
}

void Sessions::close(const QByteArray& token)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    m_sessions.remove(token);
}
