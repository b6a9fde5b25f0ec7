#pragma once

#include "LegacyValue.h"

#include <QStringList>
#include <QVector>

// One table of an old installation's database, read row by row: the old file's own table, or
// for tests and benchmarks rows made up in memory.
class LegacyTable
{
public:
    virtual ~LegacyTable() = default;
    virtual QStringList columnNames() const = 0;
    // The rows the table says it holds; reading must find as many.
    virtual qint64 rowCount() const = 0;
    // The next row, one value per column; false after the last row.
    virtual bool next(QVector<JetValue>* row) = 0;
};
