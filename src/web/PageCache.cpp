/*
 * Keeps finished answers by key under one shared generation number. The number rises whenever a
 * reader finds that its connection or the engine's change count differs from what that thread saw
 * last, and each rise empties the store. find and keep act only for the generation that is
 * current.
 */
#include "PageCache.h"

#include <Connection.h>
#include <clsCurrentDb.h>

PageCache::PageCache(int most)
    : m_most(most)
{
}

std::optional<quint64> PageCache::generation(clsCurrentDb& db)
{
    // A database that counts no changes gets no generation, so nothing is kept for it.
    if (!db.countsChanges())
        return std::nullopt;
    // What this reader's connection saw last. A connection opened anew starts counting anew, so it
    // counts as a change.
    thread_local const Connection* seenConnection = nullptr;
    // These are per thread, so each reader compares against its own last view. The null connection
    // makes the first call on each thread always count as a change.
    thread_local qint64 seenVersion = -1;
    const Connection* connection = &db.connection();
    const qint64 version = db.changeCount();
    const std::lock_guard<std::mutex> lock(m_lock);
    if (connection != seenConnection || version != seenVersion) {
        seenConnection = connection;
        seenVersion = version;
        ++m_generation;
        m_answers.clear();
    }
    return m_generation;
}

std::optional<QByteArray> PageCache::find(const QString& key, quint64 generation)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    if (generation != m_generation)
        return std::nullopt;
    const auto it = m_answers.constFind(key);
    if (it == m_answers.cend())
        return std::nullopt;
    return *it;
}

void PageCache::keep(const QString& key, quint64 generation, const QByteArray& answer)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    // An answer made under an older generation may rest on data read before the change, so it is
    // not stored.
    if (generation != m_generation)
        return;
    // At the limit the whole store is emptied, not a single entry. With most = 4000, a key
    // inserted when 4000 are held starts a fresh store that holds just that key.
    if (m_answers.size() >= m_most)
        m_answers.clear();
    m_answers.insert(key, answer);
}
