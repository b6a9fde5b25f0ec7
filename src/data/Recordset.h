#pragma once

#include "Connection.h"
#include "RowStore.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

// A client-side record set: every row is read when the set opens; it can be moved through,
// narrowed by a filter, and edited. Additions, changes and deletions are written back to the
// table one row at a time, by the row's hidden identity. A set whose columns are not all plain
// columns of one table (a join, a view, a computed column) is read-only. Failures are thrown as DbError.
//
// Edits are optimistic: a change writes only the columns whose value differs from the one read,
// each only while the table still holds the value read; another workstation's change since then
// refuses the edit (DbError::Conflict) instead of being undone. A row added, changed or deleted
// enters the set's copy only once its write has committed, so a failed save leaves the set, and
// every grid over it, exactly as before.
class Recordset : public std::enable_shared_from_this<Recordset>
{
public:
    enum State { Closed = 0, Open = 1 };

    struct Field
    {
        QString name;
        bool isDate = false; // declared as a date: values come out as QDateTime
        QString column; // the table's column it shows, for a set that writes back
        int storeColumn = 0;
    };

    // Runs the statement on the connection and reads all its rows. Used by clsCurrentDb.
    static RecordsetPtr open(
        const ConnectionPtr& connection, const QString& statement, const QVariantList& params);

    // A read-only set of rows the program worked out itself (the arrears, a month's overview), for
    // a grid and the spreadsheet export; it belongs to no table and no connection.
    static RecordsetPtr fromRows(const QStringList& fieldNames, const QVector<QVariantList>& rows);

    int State() const { return m_open ? Open : Closed; }
    void Close();

    // The rows the set shows (under its filter, if any).
    int RecordCount() const;
    bool isEOF() const;
    bool isBOF() const;
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    // 0-based position among the rows shown; -1 before the first, RecordCount() after the last.
    int position() const { return m_pos; }
    void setPosition(int row);
    bool hasCurrent() const { return m_pos >= 0 && m_pos < RecordCount(); }

    int fieldCount() const { return m_data->fields.size(); }
    QString fieldName(int index) const;
    bool fieldIsDate(int index) const;
    int fieldIndex(const QString& name) const; // -1 when there is no such field; letter case ignored

    // The current row's value; a null QVariant for an empty column. Dates come as QDateTime.
    QVariant value(int index) const;
    QVariant value(const QString& name) const;
    QVariant valueAt(int row, int index) const;
    // As valueAt, but a date comes as its stored text ("yyyy-MM-dd HH:mm:ss"). Turning a text
    // into a local QDateTime consults the time zone each time, which a pass over a million rows
    // cannot afford.
    QVariant storedValueAt(int row, int index) const;

    // A column the program keeps for itself and no field shows (the resident's record behind a
    // row of viewqry): its number, -1 when the set has no such column, and its value in a row.
    int internalColumn(const QString& name) const;
    QVariant internalValueAt(int row, int column) const;

    // Starts a new row at the end of the set; it is written by Update().
    void AddNew();
    // Assigns to the current (or new) row; written by Update().
    void setValue(int index, const QVariant& value);
    void setValue(const QString& name, const QVariant& value);
    bool editPending() const { return m_edit.has_value(); }
    bool addPending() const { return m_edit && m_edit->adding; }
    // Writes the pending addition or change. When the database refuses it, the pending addition
    // or change is dropped (as CancelUpdate does) before the DbError is thrown. Inside a
    // transaction of the gateway the set takes the row once that transaction has committed.
    void Update();
    void CancelUpdate();
    // Removes the current row from the set and from its table; the next row becomes current. A row
    // that other records still depend on is not deleted (DbError::InUse, saying what depends on it).
    void Delete();
    // Reads the current row again from its table, as another workstation may have left it. Returns
    // false when the row is gone; it is then removed from the set.
    bool Resync();

    // Shows only the rows whose column equals the value: texts ignoring letter case, numbers by
    // value. Clearing the filter shows every row again.
    void setFilter(const QString& column, const QVariant& value);
    void clearFilter();
    bool isFiltered() const { return m_filter.has_value(); }

    // A second set over the same rows (changes through one show in the other), without the filter.
    RecordsetPtr Clone() const;

    bool isWritable() const { return !m_data->table.isEmpty(); }
    QString tableName() const { return m_data->table; }

    // What a grid over the set hears after a change made through the set or a clone of it:
    // Reset when rows came or went, a filter changed or the set closed (the set's position is then
    // the current row), RowChanged when one row's values were written back.
    enum class Change { Reset, RowChanged };
    using Listener = std::function<void(Change)>;
    // Listening lasts as long as the subscription object.
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription();

    private:
        friend class Recordset;
        struct Listeners;
        Subscription(std::shared_ptr<Listeners> list, int id);
        std::weak_ptr<Listeners> m_list;
        int m_id = 0;
    };
    [[nodiscard]] Subscription subscribe(Listener listener);

private:
    struct Data
    {
        RowStore store;
        QVector<Field> fields;
        QString connectionName;
        QString table; // empty for a read-only set
        QString identity; // the engine's name for the row identity, the store's first column
        QStringList origins; // the table's column behind each stored column after the identity
        QHash<QString, int> internal; // store column of each internal column, by lower-case name
        int hidden = 0; // 1 when the store's first column is the row identity
        quint64 generation = 0;
        std::shared_ptr<Subscription::Listeners> listeners;
    };
    struct Filter
    {
        int column;
        QVariant value;
    };
    struct Edit
    {
        bool adding = false;
        QVector<QVariant> values;
        QVector<bool> changed;
    };

    Recordset() = default;
    void requireOpen() const;
    void requireWritable() const;
    int requireField(const QString& name) const;
    std::size_t storeRow(int row) const;
    const std::vector<std::size_t>* visibleRows() const;
    void rebuildFilter() const;
    QVariant fromStore(int field, const QVariant& raw) const;
    ConnectionPtr connection() const;
    QString storedColumns() const;
    bool rowExists(Connection& connection, const QVariant& identity) const;
    // The first row of a statement, all its columns; false when it gives none.
    bool readRow(Connection& connection, const QString& sql, const QVariantList& params,
        std::vector<QVariant>* row) const;
    // The store's row of the row with this identity, or none; `hint` is tried first.
    std::optional<std::size_t> findStoreRow(const QVariant& identity, std::size_t hint) const;
    void takeAdded(const std::vector<QVariant>& row);
    void takeChanged(const std::vector<QVariant>& row, std::size_t hint);
    void dropRow(const QVariant& identity, std::size_t hint);
    void notify(Change change) const;

    std::shared_ptr<Data> m_data = std::make_shared<Data>();
    bool m_open = false;
    int m_pos = -1;
    std::optional<Filter> m_filter;
    mutable std::vector<std::size_t> m_filtered;
    mutable quint64 m_filteredGeneration = ~quint64(0);
    std::optional<Edit> m_edit;
};
