#pragma once

#include <QList>
#include <QString>

// The columns of the program's tables as the schema makes them, read from the schema itself (made
// in a database in memory), so that what follows the schema (the import of an old installation's
// records) follows it when it changes.
namespace SchemaColumns {

struct Column
{
    QString name;
    QString declaredType; // as the schema declares it: "INTEGER", "TEXT COLLATE NOCASE", …
    bool key = false; // part of the table's primary key
};

struct Table
{
    QString name;
    QList<Column> columns; // in the order the table has them
};

// Every table of the schema, in the schema's order; false with the reason in *error.
bool read(QList<Table>* tables, QString* error);

} // namespace SchemaColumns
