#pragma once

#include <QHash>
#include <QString>
#include <mutex>

// Counts the failed sign-ins of the residents' web page, in the service's memory (the service
// never writes to the database), per room and per client address. After a few failures each
// further attempt must wait a growing while; after more, the room or address is locked for a
// time. A room's count ends with a sign-in that succeeds; an address's only with time, so that
// one household's own code cannot clear the way for guessing others'.
class SignInGuard
{
public:
    struct Rules
    {
        int freeFailures = 3; // failures before any waiting
        qint64 firstDelayMs = 2000; // the wait after the first failure beyond those, doubling after each
        qint64 longestDelayMs = 60000;
        int lockAfter = 10; // failures that lock
        qint64 lockMs = 30 * 60 * 1000;
        qint64 forgetMs = 60 * 60 * 1000; // a count with no failure for this long starts again
    };

    SignInGuard();
    explicit SignInGuard(Rules rules);

    // Until when (milliseconds of the clock) an attempt for the room from the address must wait;
    // 0 when it may go ahead now. The room and the address are counted apart and the later of the
    // two counts.
    qint64 blockedUntil(const QString& room, const QString& address, qint64 now);
    void failed(const QString& room, const QString& address, qint64 now);
    void succeeded(const QString& room);

    // The room as counted: building and room as typed, outer blanks and letter case aside.
    static QString roomKey(const QString& building, const QString& room);

private:
    struct Count
    {
        int failures = 0;
        qint64 last = 0;
    };
    qint64 until(const Count& count) const;
    void forgetOld(qint64 now);

    Rules m_rules;
    std::mutex m_lock;
    QHash<QString, Count> m_rooms;
    QHash<QString, Count> m_addresses;
    qint64 m_lastSweep = 0;
};
