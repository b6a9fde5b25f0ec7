#pragma once

#include "LegacyValue.h"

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

    class Table
    {
    public:
        ~Table();
        Table(const Table&) = delete;
        Table& operator=(const Table&) = delete;

        QString name() const;
        QStringList columnNames() const;
        // The rows the table's definition counts; reading must find as many.
        qint64 rowCount() const;
        // False when a page the table uses lies beyond the end of the file.
        bool pagesPresent() const;
        // The next row, one value per column; false after the last row.
        bool next(QVector<JetValue>* row);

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
