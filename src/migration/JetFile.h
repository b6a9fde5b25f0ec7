#pragma once

#include "LegacyTable.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

// An old installation's database file (Jet 4, Access 2000), read through the mdbtools library and
// never written: the library opens it read-only.
class JetFile
{
public:
    JetFile();
    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    // Returns false with the reason, in the program's language, in *error.
    bool open(const QString& path, QString* error);

    // The user tables and the tables linked from other files, as the file names them.
    QStringList tableNames() const;
    QStringList linkedTableNames() const;
    QStringList queryNames() const;

    class Table : public LegacyTable
    {
    public:
        ~Table() override;
        Table(const Table&) = delete;
        Table& operator=(const Table&) = delete;

        QString name() const;
        QStringList columnNames() const override;
        // The rows the table's definition counts.
        qint64 rowCount() const override;
        // False when a page the table uses lies beyond the end of the file.
        bool pagesPresent() const;
        bool next(QVector<JetValue>* row) override;

    private:
        friend class JetFile;
        struct Data;
        explicit Table(std::unique_ptr<Data> data);
        std::unique_ptr<Data> d;
    };

    // The table whose name matches without regard to letter case, or nothing.
    std::unique_ptr<Table> table(const QString& name, QString* error) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
