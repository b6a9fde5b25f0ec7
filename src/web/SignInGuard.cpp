/*
 * Counts failed sign-ins per room key and per client address in two hashes behind one mutex.
 * failed adds to both counts, succeeded clears only the room's, and blockedUntil takes the later
 * end of the two waits that until derives from a count. forgetOld runs inside blockedUntil and
 * drops old counts at most once a minute.
 */
#include "SignInGuard.h"

SignInGuard::SignInGuard()
    : SignInGuard(Rules())
{
}

SignInGuard::SignInGuard(Rules rules)
    : m_rules(rules)
{
}

QString SignInGuard::roomKey(const QString& building, const QString& room)
{
    // The separator keeps building "1", room "23" apart from building "12", room "3".
    return building.trimmed().toCaseFolded() + QChar(0x1f) + room.trimmed().toCaseFolded();
}

qint64 SignInGuard::until(const Count& count) const
{
    // Checked first, so reaching lockAfter replaces the doubling wait with the whole lock.
    if (count.failures >= m_rules.lockAfter)
        return count.last + m_rules.lockMs;
    if (count.failures < m_rules.freeFailures)
        return 0;
    qint64 delay = m_rules.firstDelayMs;
    // With the defaults: 3 failures wait 2000 ms, 4 wait 4000, 5 wait 8000, 8 reach 64000 and are
    // cut to 60000; the loop also stops at the cap, so the doubling cannot grow without end.
    for (int i = m_rules.freeFailures; i < count.failures && delay < m_rules.longestDelayMs; ++i)
        delay *= 2;
    return count.last + qMin(delay, m_rules.longestDelayMs);
}

qint64 SignInGuard::blockedUntil(const QString& room, const QString& address, qint64 now)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    forgetOld(now);
    // A room or address never counted gives a zero Count, whose failures are below freeFailures,
    // so it adds no wait.
    const qint64 latest = qMax(until(m_rooms.value(room)), until(m_addresses.value(address)));
    return latest > now ? latest : 0;
}

void SignInGuard::failed(const QString& room, const QString& address, qint64 now)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    // operator[] makes a count on the first failure; both counts take the same time.
    for (Count* count : {&m_rooms[room], &m_addresses[address]}) {
        ++count->failures;
        count->last = now;
    }
}

void SignInGuard::succeeded(const QString& room)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    // The address keeps its count, so a household's own code cannot reset it.
    m_rooms.remove(room);
}

void SignInGuard::forgetOld(qint64 now)
{
    // Swept now and then, so that counts of rooms typed once do not pile up.
    if (now - m_lastSweep < 60000)
        return;
    m_lastSweep = now;
    for (QHash<QString, Count>* counts : {&m_rooms, &m_addresses}) {
        for (auto it = counts->begin(); it != counts->end();) {
            // A count still within its lock is kept even when older than forgetMs.
            const bool locked = it->failures >= m_rules.lockAfter && it->last + m_rules.lockMs > now;
            if (!locked && now - it->last > m_rules.forgetMs)
                it = counts->erase(it);
            else
                ++it;
        }
    }
}
