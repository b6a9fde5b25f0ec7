#include "SchemaColumns.h"

#include "Schema.h"
#include "SqlText.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace SchemaColumns {

bool read(QList<Table>* tables, QString* error)
{
    const QString connection
        = QStringLiteral("estate-schema-columns-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ok = db.open() && Schema::create(db, error);
        for (const QString& name : Schema::tableNames()) {
            if (!ok)
                break;
            Table table;
            table.name = name;
            QSqlQuery q(db);
            // Field 1 is the column's name, field 2 its declared type, and field 5 its place in
            // the primary key, zero outside it.
            ok = q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(SqlText::quotedIdentifier(name)));
            while (ok && q.next())
                table.columns << Column {
                    q.value(1).toString(), q.value(2).toString(), q.value(5).toInt() > 0};
            *tables << table;
        }
        if (!ok && error->isEmpty())
            *error = db.lastError().text();
    }
    // Removed only after the block's QSqlDatabase has been destroyed, so the connection is no
    // longer in use.
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace SchemaColumns
