#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

class clsCurrentDb;

// Answers already made (a household's page, a receipt's PDF), kept for as long as the database
// file has not changed: a resident who opens a page again, or goes back and forth between the
// pages, costs nothing more. Whether the file changed is asked of the engine by each reader before
// it reads (SQLite's data_version, which counts the commits of every other connection), and any
// change drops every answer kept. A database on a server keeps nothing: every answer is read anew.
class PageCache
{
public:
    // How many answers are kept at most; beyond that the kept ones are dropped and kept anew.
    explicit PageCache(int most = 4000);

    // The generation of answers the reader may use now, or nothing when nothing may be kept (a
    // server). Called on the reader's thread before it reads.
    std::optional<quint64> generation(clsCurrentDb& db);
    std::optional<QByteArray> find(const QString& key, quint64 generation);
    // Kept only when no change was seen since the generation was given.
    void keep(const QString& key, quint64 generation, const QByteArray& answer);

private:
    int m_most;
    std::mutex m_lock;
    quint64 m_generation = 0;
    QHash<QString, QByteArray> m_answers;
};
