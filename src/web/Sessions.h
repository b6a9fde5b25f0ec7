#pragma once

#include <QByteArray>
#include <QHash>
#include <mutex>
#include <optional>

// The residents signed in, in the service's memory: a random token in a cookie names the household
// it was given to. A session ends when it has not been used for a while, and in any case some
// hours after the sign-in, or when the resident signs out.
class Sessions
{
public:
    struct Rules
    {
        qint64 idleMs = 20 * 60 * 1000;
        qint64 longestMs = 8 * 60 * 60 * 1000;
        int most = 20000; // sessions kept at once; the oldest go first beyond that
    };

    Sessions();
    explicit Sessions(Rules rules);

    // A new session for the household; its token, for the cookie.
    QByteArray open(qint64 member, qint64 now);
    // The household of a token that is still valid, which counts as a use of it.
    std::optional<qint64> member(const QByteArray& token, qint64 now);
    void close(const QByteArray& token);

    // How long a session may last in all, for the cookie's own end.
    qint64 longestMs() const { return m_rules.longestMs; }

private:
    struct Session
    {
        qint64 member = 0;
        qint64 opened = 0;
        qint64 used = 0;
    };
    bool expired(const Session& s, qint64 now) const;

    Rules m_rules;
    std::mutex m_lock;
    QHash<QByteArray, Session> m_sessions;
};
