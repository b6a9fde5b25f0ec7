/*
 * Reads a statement's result into an in-memory row store and moves a current position over it,
 * optionally through an equality filter, writing edits back when every column comes from one
 * table. open first runs the statement with the table's row identity put in front and keeps it as
 * the store's hidden column 0 only when the engine reports every column as a plain column of that
 * table; otherwise it reruns the statement as written. Update and Delete write inside a
 * transaction and change the store only in an afterCommit callback, guarded by weak pointers so a
 * closed, reopened or destroyed set ignores it. Clones share one Data (store, listeners,
 * generation), so a committed change through one is seen by all, and listeners are told Reset or
 * RowChanged.
 */
#include "Recordset.h"

#include "Bind.h"
#include "Cursor.h"
#include "DateText.h"
#include "DbError.h"
#include "DeleteRules.h"
#include "OptimisticUpdate.h"
#include "Schema.h"
#include "SqlText.h"

#include <QRegularExpression>
#include <optional>

namespace {

// The statement with the row identity asked for before its own columns, or an empty text for a
// statement that is no plain SELECT. Whether the result can be written back is then decided from
// what the engine reports of each column, not from the statement's text.
QString withRowIdentity(const QString& statement, const QString& identity)
{
    // The lookahead keeps out DISTINCT and ALL, where the identity would land in front of the
    // keyword; "SELECT name FROM clients" with identity id becomes "SELECT id, name FROM clients".
    static const QRegularExpression select(
        QStringLiteral("^\\s*select\\s+(?!(distinct|all)\\b)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = select.match(statement);
    if (!m.hasMatch())
        return {};
    return statement.left(m.capturedEnd()) + identity + QStringLiteral(", ") + statement.mid(m.capturedEnd());
}

// The table a statement reads from, when it names one right after FROM.
QString firstTable(const QString& statement)
{
    // A quote before the name is skipped and the name ends at a quote, space, comma, semicolon or
    // parenthesis, so `FROM "Clients" c` gives Clients; a FROM followed by a parenthesis does not
    // match there, and the search goes on to a later FROM.
    static const QRegularExpression from(
        QStringLiteral("\\bfrom\\s+\"?([^\\s\",;()]+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = from.match(statement);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Every column of the result a plain column of one and the same table, the first one its row
// identity.
QString writableTable(const QVector<Cursor::Origin>& columns)
{
    // On the identity path column 0 is the identity, so its table is the table every other column
    // must share.
    if (columns.isEmpty() || columns[0].table.isEmpty())
        return {};
    for (const Cursor::Origin& c : columns) {
        // A computed column (no source column) or one from another table, as in a join, makes the
        // whole result read-only; table names are compared ignoring case.
        if (c.column.isEmpty() || c.table.compare(columns[0].table, Qt::CaseInsensitive) != 0)
            return {};
    }
    return columns[0].table;
}

QVector<Cursor::Origin> originsOf(const Cursor& cursor)
{
    QVector<Cursor::Origin> origins(cursor.columnCount());
    for (int i = 0; i < origins.size(); ++i)
        origins[i] = cursor.origin(i);
    return origins;
}

// A failure that trying the statement without the identity would only meet again.
bool failsEitherWay(const DbError& e)
{
    // These kinds come from the connection, a lock or the file rather than from the added
    // identity; any other failure lets open run the statement as written.
    switch (e.kind()) {
    case DbError::Locked:
    case DbError::Cancelled:
    case DbError::Damaged:
    case DbError::NotOpen:
    case DbError::DiskFull:
    case DbError::Interrupted:
        return true;
    default:
        return false;
    }
}

bool isNumericCell(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Null matches nothing, not even null, so a filter on a null value shows no rows. When either side
// is numeric and both convert, they compare as doubles (3 matches "3.0"); otherwise as text
// ignoring case ("abc" matches "ABC").
bool cellEquals(const QVariant& cell, const QVariant& wanted)
{
    if (cell.isNull() || wanted.isNull())
        return false;
    if (isNumericCell(cell) || isNumericCell(wanted)) {
        bool a = false;
        bool b = false;
        const double x = cell.toDouble(&a);
        const double y = wanted.toDouble(&b);
        if (a && b)
            return x == y;
    }
    return QString::compare(cell.toString(), wanted.toString(), Qt::CaseInsensitive) == 0;
}

} // namespace

// Owned by the set's Data; each Subscription holds it weakly, so a subscription that outlives the
// set erases nothing when it goes.
struct Recordset::Subscription::Listeners
{
    std::map<int, Listener> byId;
    int next = 1;
};

Recordset::Subscription::Subscription(std::shared_ptr<Listeners> list, int id)
    : m_list(list)
    , m_id(id)
{
}

// The moved-from subscription forgets the list, so its destructor leaves the listener in place.
Recordset::Subscription::Subscription(Subscription&& other) noexcept
    : m_list(std::move(other.m_list))
    , m_id(other.m_id)
{
    other.m_list.reset();
}

Recordset::Subscription& Recordset::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        // The listener this subscription held is removed before it takes over the other's.
        if (auto list = m_list.lock())
            list->byId.erase(m_id);
        m_list = std::move(other.m_list);
        m_id = other.m_id;
        other.m_list.reset();
    }
    return *this;
}

Recordset::Subscription::~Subscription()
{
    if (auto list = m_list.lock())
        list->byId.erase(m_id);
}

Recordset::Subscription Recordset::subscribe(Listener listener)
{
    if (!m_data->listeners)
        m_data->listeners = std::make_shared<Subscription::Listeners>();
    // Ids start at 1 and only grow, so an id erased by a gone subscription is never handed to a
    // later listener.
    const int id = m_data->listeners->next++;
    m_data->listeners->byId[id] = std::move(listener);
    return Subscription(m_data->listeners, id);
}

void Recordset::notify(Change change) const
{
    if (!m_data->listeners)
        return;
    // A listener may subscribe or unsubscribe (a grid bound anew) while it is told.
    const std::map<int, Listener> listeners = m_data->listeners->byId;
    for (const auto& entry : listeners)
        entry.second(change);
}

RecordsetPtr Recordset::open(
    const ConnectionPtr& connection, const QString& statement, const QVariantList& params)
{
    RecordsetPtr rs(new Recordset);
    Data& d = *rs->m_data;
    d.connectionName = connection->name();
    // An empty identity skips the first attempt below, so the table stays unknown and nothing can
    // be written back.
    d.identity = connection->rowIdentity(firstTable(statement));

    // First with the row identity in front: a statement over one table can be written back.
    std::unique_ptr<Cursor> cursor;
    QVector<Cursor::Origin> columns;
    const QString identified = d.identity.isEmpty() ? QString() : withRowIdentity(statement, d.identity);
    // Inside a transaction the attempt is a step of its own: a statement the engine refuses spoils
    // the transaction around it on a server, and the statement as written must still run there.
    std::optional<Connection::Transaction> attempt;
    if (!identified.isEmpty()) {
        if (connection->inTransaction())
            attempt.emplace(*connection);
        try {
            cursor = connection->openCursor(identified, params);
        } catch (const DbError& e) {
            // The attempt's step is given up before the statement runs again as written, so a
            // refusal does not spoil the caller's transaction.
            attempt.reset();
            if (failsEitherWay(e))
                throw;
        }
        if (cursor) {
            columns = originsOf(*cursor);
            d.table = writableTable(columns);
            // Not one table: the cursor is dropped and the statement below runs without the
            // identity, so no extra column appears.
            if (d.table.isEmpty())
                cursor.reset();
        }
    }
    if (cursor) {
        // Column 0 holds the identity: it is stored and used to find rows, but it is never a
        // field.
        d.hidden = 1;
    } else {
        cursor = connection->openCursor(statement, params);
        columns = originsOf(*cursor);
    }

    const int count = cursor->columnCount();
    // Field and store indexes differ by the hidden column: with the identity, field 0 is store
    // column 1.
    for (int i = d.hidden; i < count; ++i) {
        d.origins << columns[i].column;
        const QString name = cursor->columnName(i);
        // The program's own keys are used, never shown.
        if (Schema::isInternalColumn(columns[i].table, columns[i].column, name)) {
            // Internal columns keep their store index under a lower-case name for internalColumn;
            // they are not fields.
            d.internal.insert(name.toLower(), i);
            continue;
        }
        d.fields.push_back(Field {name, columns[i].isDate, columns[i].column, i});
    }

    // The store keeps every column of the result, hidden and internal ones included.
    d.store = RowStore(count);
    while (cursor->next())
        d.store.append(*cursor);
    // A statement left unfinished would hold its read lock and keep other workstations waiting.
    cursor.reset();
    // The attempt is committed only after every row is read and the cursor closed.
    if (attempt)
        attempt->commit();
    d.store.squeeze();

    rs->m_open = true;
    // -1 on an empty result, so both isBOF and isEOF hold.
    rs->m_pos = d.store.size() > 0 ? 0 : -1;
    return rs;
}

// No table or identity is set, so a set built here is read-only. A row shorter than the names gets
// null for the rest; extra values are ignored.
RecordsetPtr Recordset::fromRows(const QStringList& fieldNames, const QVector<QVariantList>& rows)
{
    RecordsetPtr rs(new Recordset);
    Data& d = *rs->m_data;
    const int count = int(fieldNames.size());
    for (int i = 0; i < count; ++i)
        d.fields.push_back(Field {fieldNames[i], false, QString(), i});
    d.store = RowStore(count);
    QVector<QVariant> row(count);
    for (const QVariantList& values : rows) {
        for (int i = 0; i < count; ++i)
            row[i] = values.value(i);
        d.store.append(row.constData());
    }
    d.store.squeeze();
    rs->m_open = true;
    rs->m_pos = d.store.size() > 0 ? 0 : -1;
    return rs;
}

void Recordset::Close()
{
    // The old Data is kept to tell its listeners; m_data is replaced rather than cleared, so
    // clones sharing it keep their rows and pending afterCommit callbacks see a different Data and
    // do nothing.
    const std::shared_ptr<Data> closed = m_data;
    m_open = false;
    m_data = std::make_shared<Data>();
    m_filter.reset();
    m_filtered.clear();
    m_edit.reset();
    m_pos = -1;
    // Whoever shows this set shows nothing from now on.
    if (closed->listeners) {
        const std::map<int, Listener> listeners = closed->listeners->byId;
        for (const auto& entry : listeners)
            entry.second(Change::Reset);
    }
}

void Recordset::requireOpen() const
{
    if (!m_open)
        throw DbError(DbError::NotOpen, QStringLiteral("记录集已关闭"));
}

void Recordset::requireWritable() const
{
    requireOpen();
    if (!isWritable())
        throw DbError(DbError::NotWritable, QStringLiteral("记录集来自多个表的查询,只能读取"));
}

ConnectionPtr Recordset::connection() const
{
    // Looked up by name at each write, so a connection closed since open gives NotOpen.
    ConnectionPtr connection = Connection::current(m_data->connectionName);
    if (!connection)
        throw DbError(DbError::NotOpen, QStringLiteral("connection not open"));
    return connection;
}

QString Recordset::storedColumns() const
{
    // The identity, then every source column in store order, so a RETURNING or a re-read yields a
    // row laid out as the store's own columns.
    QStringList columns {m_data->identity};
    for (const QString& origin : m_data->origins)
        columns << SqlText::quotedIdentifier(origin);
    return columns.join(QLatin1String(", "));
}

bool Recordset::rowExists(Connection& c, const QVariant& identity) const
{
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                            .arg(SqlText::quotedIdentifier(m_data->table), m_data->identity);
    return c.value(sql, {identity}).isValid();
}

bool Recordset::readRow(
    Connection& c, const QString& sql, const QVariantList& params, std::vector<QVariant>* row) const
{
    const std::unique_ptr<Cursor> rows = c.openCursor(sql, params);
    if (!rows->next())
        return false;
    const int count = m_data->store.columnCount();
    // Exactly store.columnCount values are copied from the first row; false when no row came back.
    row->assign(static_cast<std::size_t>(count), QVariant());
    for (int i = 0; i < count; ++i)
        (*row)[static_cast<std::size_t>(i)] = rows->value(i);
    // Read to its end, so that a statement that writes has finished before the next one.
    while (rows->next()) { }
    return true;
}

std::optional<std::size_t> Recordset::findStoreRow(const QVariant& identity, std::size_t hint) const
{
    const RowStore& store = m_data->store;
    // The hint is tried first since the row usually has not moved; otherwise every row is scanned
    // for the identity in column 0.
    if (hint < store.size() && store.value(hint, 0) == identity)
        return hint;
    for (std::size_t r = 0; r < store.size(); ++r) {
        if (store.value(r, 0) == identity)
            return r;
    }
    return std::nullopt;
}

const std::vector<std::size_t>* Recordset::visibleRows() const
{
    if (!m_filter)
        return nullptr;
    // Rebuilt only when the store changed since the last build; setFilter forces a rebuild with a
    // generation no store reaches.
    if (m_filteredGeneration != m_data->generation)
        rebuildFilter();
    return &m_filtered;
}

void Recordset::rebuildFilter() const
{
    m_filtered.clear();
    const RowStore& store = m_data->store;
    const int field = m_filter->column;
    const int column = m_data->fields[field].storeColumn;
    for (std::size_t r = 0; r < store.size(); ++r) {
        if (cellEquals(fromStore(field, store.value(r, column)), m_filter->value))
            m_filtered.push_back(r);
    }
    m_filteredGeneration = m_data->generation;
}

int Recordset::RecordCount() const
{
    if (!m_open)
        return 0;
    if (const auto* rows = visibleRows())
        return static_cast<int>(rows->size());
    return static_cast<int>(m_data->store.size());
}

bool Recordset::isEOF() const
{
    // With 3 rows EOF holds at position 3, one past the last.
    return RecordCount() == 0 || m_pos >= RecordCount();
}

bool Recordset::isBOF() const
{
    return RecordCount() == 0 || m_pos < 0;
}

void Recordset::MoveFirst()
{
    requireOpen();
    m_edit.reset();
    m_pos = RecordCount() > 0 ? 0 : -1;
}

void Recordset::MoveNext()
{
    requireOpen();
    m_edit.reset();
    // Stops one past the last row so isEOF holds; MovePrevious likewise stops at -1.
    if (m_pos < RecordCount())
        ++m_pos;
}

void Recordset::MovePrevious()
{
    requireOpen();
    m_edit.reset();
    if (m_pos >= 0)
        --m_pos;
}

void Recordset::MoveLast()
{
    requireOpen();
    m_edit.reset();
    // On an empty set this gives -1.
    m_pos = RecordCount() - 1;
}

void Recordset::setPosition(int row)
{
    requireOpen();
    // A pending edit survives only when the position stays on the same row.
    if (row != m_pos)
        m_edit.reset();
    // Both outside positions are allowed: -1 before the first row, RecordCount after the last.
    m_pos = qBound(-1, row, RecordCount());
}

QString Recordset::fieldName(int index) const
{
    return m_data->fields.value(index).name;
}

bool Recordset::fieldIsDate(int index) const
{
    return m_data->fields.value(index).isDate;
}

int Recordset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_data->fields.size(); ++i) {
        if (QString::compare(m_data->fields[i].name, name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int Recordset::requireField(const QString& name) const
{
    requireOpen();
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(DbError::NoSuchField, QStringLiteral("没有名为 %1 的字段").arg(name));
    return index;
}

std::size_t Recordset::storeRow(int row) const
{
    if (const auto* rows = visibleRows())
        return rows->at(static_cast<std::size_t>(row));
    return static_cast<std::size_t>(row);
}

QVariant Recordset::fromStore(int field, const QVariant& raw) const
{
    // A date field stored as text is given as a date; text that does not parse is returned as
    // stored.
    if (field >= 0 && m_data->fields[field].isDate && raw.typeId() == QMetaType::QString) {
        const QDateTime when = DateText::fromText(raw.toString());
        if (when.isValid())
            return when;
    }
    return raw;
}

QVariant Recordset::valueAt(int row, int index) const
{
    requireOpen();
    if (index < 0 || index >= fieldCount() || row < 0 || row >= RecordCount())
        return QVariant();
    return fromStore(index, m_data->store.value(storeRow(row), m_data->fields[index].storeColumn));
}

QVariant Recordset::storedValueAt(int row, int index) const
{
    requireOpen();
    if (index < 0 || index >= fieldCount() || row < 0 || row >= RecordCount())
        return QVariant();
    return m_data->store.value(storeRow(row), m_data->fields[index].storeColumn);
}

int Recordset::internalColumn(const QString& name) const
{
    return m_data->internal.value(name.toLower(), -1);
}

QVariant Recordset::internalValueAt(int row, int column) const
{
    requireOpen();
    if (column < 0 || row < 0 || row >= RecordCount())
        return QVariant();
    return m_data->store.value(storeRow(row), column);
}

QVariant Recordset::value(int index) const
{
    requireOpen();
    // While adding, every field shows the edit's value, null until set; on an existing row only
    // changed fields do.
    if (m_edit && index >= 0 && index < fieldCount() && (m_edit->adding || m_edit->changed[index]))
        return m_edit->values[index];
    if (!hasCurrent())
        throw DbError(DbError::NoCurrentRecord, QStringLiteral("no current record"));
    return valueAt(m_pos, index);
}

QVariant Recordset::value(const QString& name) const
{
    return value(requireField(name));
}

void Recordset::AddNew()
{
    requireWritable();
    Edit edit;
    edit.adding = true;
    // The position is left where it was; Update moves it to the added row once committed.
    edit.values = QVector<QVariant>(fieldCount());
    edit.changed = QVector<bool>(fieldCount(), false);
    m_edit = edit;
}

void Recordset::setValue(int index, const QVariant& value)
{
    requireWritable();
    if (index < 0 || index >= fieldCount())
        throw DbError(DbError::NoSuchField, QStringLiteral("字段序号 %1 不存在").arg(index));
    // The first setValue on the current row starts an edit of that row.
    if (!m_edit) {
        if (!hasCurrent())
            throw DbError(DbError::NoCurrentRecord, QStringLiteral("no current record"));
        Edit edit;
        edit.values = QVector<QVariant>(fieldCount());
        edit.changed = QVector<bool>(fieldCount(), false);
        m_edit = edit;
    }
    m_edit->values[index] = value;
    m_edit->changed[index] = true;
}

void Recordset::setValue(const QString& name, const QVariant& value)
{
    setValue(requireField(name), value);
}

void Recordset::CancelUpdate()
{
    m_edit.reset();
}

void Recordset::Update()
{
    requireWritable();
    if (!m_edit)
        return;
    Data& d = *m_data;
    // RETURNING gives the row as the table keeps it after the write, defaults and conversions
    // included.
    const QString returning = QStringLiteral("RETURNING ") + storedColumns();
    QString sql;
    QVariantList values;
    std::size_t hint = 0;
    if (m_edit->adding) {
        QStringList columns;
        QStringList marks;
        for (int i = 0; i < fieldCount(); ++i) {
            if (m_edit->changed[i]) {
                columns << SqlText::quotedIdentifier(d.fields[i].column);
                marks << QStringLiteral("?");
                values << m_edit->values[i];
            }
        }
        const QString table = SqlText::quotedIdentifier(d.table);
        // With no field set, the table's defaults make the row.
        sql = columns.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES ").arg(table)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ")
                  .arg(table, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        sql += returning;
    } else {
        if (!hasCurrent()) {
            m_edit.reset();
            throw DbError(DbError::NoCurrentRecord, QStringLiteral("no current record"));
        }
        // The store row of the current record, used as the hint to find it again after commit.
        hint = storeRow(m_pos);
        QList<OptimisticUpdate::Column> columns;
        for (int i = 0; i < fieldCount(); ++i) {
            // Each changed field goes with the value read and the new one, so no row matches once
            // another workstation changed that column.
            if (m_edit->changed[i])
                columns << OptimisticUpdate::Column {
                    d.fields[i].column, d.store.value(hint, d.fields[i].storeColumn), m_edit->values[i]};
        }
        const OptimisticUpdate::Statement update
            = OptimisticUpdate::build(d.table, d.identity, d.store.value(hint, 0), columns, returning);
        if (update.sql.isEmpty()) {
            // Every value is the one read: there is nothing to write.
            m_edit.reset();
            return;
        }
        sql = update.sql;
        values = update.params;
    }

    // Kept before the edit is dropped below, for the error kind and the callback.
    const bool adding = m_edit->adding;
    try {
        const ConnectionPtr held = connection();
        Connection& c = *held;
        // The write and the existence check that names the error run under one transaction.
        Connection::Transaction transaction(c);
        std::vector<QVariant> row;
        if (!readRow(c, sql, values, &row)) {
            // No row matched: another workstation changed a column this edit writes, or deleted
            // the row. Its values stay; nothing of this edit is written.
            throw DbError(
                adding || !rowExists(c, d.store.value(hint, 0)) ? DbError::RowGone : DbError::Conflict,
                QStringLiteral("no row matched the values read"), sql, c.location());
        }
        // The set takes the row once it is in the file for good.
        const std::weak_ptr<Recordset> self = weak_from_this();
        const std::weak_ptr<Data> data = m_data;
        // The returned row is copied in; the callback does nothing once the set is gone or has
        // been closed or reopened since.
        c.afterCommit([self, data, row, adding, hint] {
            const RecordsetPtr rs = self.lock();
            if (!rs || rs->m_data != data.lock())
                return;
            if (adding)
                rs->takeAdded(row);
            else
                rs->takeChanged(row, hint);
        });
        // The edit is dropped before commit so the callback's row, not the typed values, is what
        // value() shows afterwards.
        m_edit.reset();
        transaction.commit();
    } catch (const DbError&) {
        // A refused write is dropped, as CancelUpdate would: the set is back on the row it was on,
        // and the next edit of that row updates it instead of finishing the refused addition.
        // The window still holds what was typed, so the user can correct it and save again.
        m_edit.reset();
        throw;
    }
}

void Recordset::takeAdded(const std::vector<QVariant>& row)
{
    Data& d = *m_data;
    d.store.append(row.data());
    ++d.generation;
    const std::size_t added = d.store.size() - 1;
    // If the filter hides the added row the position stays past the end; otherwise it is the row's
    // place among the visible rows.
    m_pos = RecordCount();
    if (const auto* rows = visibleRows()) {
        for (std::size_t i = 0; i < rows->size(); ++i) {
            if ((*rows)[i] == added)
                m_pos = static_cast<int>(i);
        }
    } else {
        m_pos = static_cast<int>(added);
    }
    notify(Change::Reset);
}

void Recordset::takeChanged(const std::vector<QVariant>& row, std::size_t hint)
{
    Data& d = *m_data;
    // The row is found by the identity the server returned, in its first column.
    const std::optional<std::size_t> at = findStoreRow(row.front(), hint);
    if (!at)
        return;
    d.store.replace(*at, row.data());
    ++d.generation;
    notify(Change::RowChanged);
}

void Recordset::dropRow(const QVariant& identity, std::size_t hint)
{
    Data& d = *m_data;
    const std::optional<std::size_t> at = findStoreRow(identity, hint);
    if (!at)
        return;
    d.store.remove(*at);
    ++d.generation;
    // Keeps the position at most one past the last row after the store shrinks.
    m_pos = qMin(m_pos, RecordCount());
    notify(Change::Reset);
}

void Recordset::Delete()
{
    requireWritable();
    m_edit.reset();
    if (!hasCurrent())
        throw DbError(DbError::NoCurrentRecord, QStringLiteral("no current record"));
    const std::size_t row = storeRow(m_pos);
    const QVariant identity = m_data->store.value(row, 0);
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                            .arg(SqlText::quotedIdentifier(m_data->table), m_data->identity);
    const ConnectionPtr held = connection();
    Connection& c = *held;
    Connection::Transaction transaction(c);
    // The check and the delete under one lock: nobody adds a dependent record in between.
    DeleteRules::requireFree(c, m_data->table, {identity});
    c.execute(sql, {identity});
    // A row another workstation already removed is gone either way.
    const std::weak_ptr<Recordset> self = weak_from_this();
    const std::weak_ptr<Data> data = m_data;
    // The store loses the row only after commit; a rolled-back delete leaves it shown.
    c.afterCommit([self, data, identity, row] {
        const RecordsetPtr rs = self.lock();
        if (rs && rs->m_data == data.lock())
            rs->dropRow(identity, row);
    });
    transaction.commit();
}

bool Recordset::Resync()
{
    requireWritable();
    m_edit.reset();
    if (!hasCurrent())
        throw DbError(DbError::NoCurrentRecord, QStringLiteral("no current record"));
    const std::size_t row = storeRow(m_pos);
    const QVariant identity = m_data->store.value(row, 0);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                            .arg(storedColumns(), SqlText::quotedIdentifier(m_data->table), m_data->identity);
    const ConnectionPtr held = connection();
    Connection& c = *held;
    std::vector<QVariant> values;
    // Outside any transaction: a row deleted meanwhile is dropped from the store, otherwise
    // replaced by the table's values.
    if (!readRow(c, sql, {identity}, &values)) {
        dropRow(identity, row);
        return false;
    }
    takeChanged(values, row);
    return true;
}

void Recordset::setFilter(const QString& column, const QVariant& value)
{
    const int index = requireField(column);
    m_edit.reset();
    m_filter = Filter {index, value};
    // No store reaches this generation, so the next visibleRows rebuilds the list.
    m_filteredGeneration = ~quint64(0);
    m_pos = RecordCount() > 0 ? 0 : -1;
    notify(Change::Reset);
}

void Recordset::clearFilter()
{
    requireOpen();
    m_edit.reset();
    m_filter.reset();
    m_filtered.clear();
    m_pos = RecordCount() > 0 ? 0 : -1;
    notify(Change::Reset);
}

RecordsetPtr Recordset::Clone() const
{
    requireOpen();
    RecordsetPtr copy(new Recordset);
    // The clone shares the store and listeners but has its own position, no filter and no pending
    // edit.
    copy->m_data = m_data;
    copy->m_open = true;
    copy->m_pos = copy->RecordCount() > 0 ? 0 : -1;
    return copy;
}
