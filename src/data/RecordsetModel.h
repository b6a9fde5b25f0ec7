#pragma once

#include "DbError.h"
#include "Recordset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <functional>

// Shows a record set in a grid: one column per field, headed by the field name or by a heading
// the window gives it, one row per row the set shows. Fields a window hides are not columns at
// all. Whatever changes the set's rows (an addition, a deletion, a filter, an edit), made by the
// window through the set or through the grid, shows in the grid at once. An edit made in a cell
// is written back through the set; a cell committed without a change writes nothing.
class RecordsetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Lets a window refuse an edit of a field (return false) or change the value first. The field
    // is the set's field index.
    using EditHook = std::function<bool(int field, QVariant& value)>;
    // Lets a window show something other than the stored value (a mask for a password). It serves
    // both the cell's text and the value an editor starts from.
    using DisplayHook = std::function<QVariant(int field, const QVariant& value)>;

    explicit RecordsetModel(QObject* parent = nullptr);
    ~RecordsetModel() override;

    void setRecordset(RecordsetPtr recordset);
    RecordsetPtr recordset() const { return m_rs; }
    void setEditHook(EditHook hook) { m_editHook = std::move(hook); }
    void setDisplayHook(DisplayHook hook) { m_displayHook = std::move(hook); }

    // Column headings by field name (letter case ignored); a field without one shows its name.
    void setHeadings(const QHash<QString, QString>& headingsByField);
    // Fields that are not shown as columns (letter case ignored).
    void setHiddenFields(const QStringList& fieldNames);
    // The set's field index of a column, -1 when there is none.
    int fieldOfColumn(int column) const;
    int columnOfField(int field) const;

    // Shows the set's rows again; the model does this by itself after every change made through
    // the set, so a window needs it only after a change the set cannot know of.
    void refresh();
    void setCurrentRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    static QString displayText(const QVariant& value);

    // What to tell the user of an edit of a row that the database refused, "<action>失败:…". When
    // another workstation changed or deleted the row since it was read, the row is read again
    // once the grid has let go of its editor, so that the grid shows what the table holds now.
    QString refusedEdit(const DbError& error, int row, const QString& action);

signals:
    // An edit the database refused; the message is ready for the user.
    void writeFailed(const QString& message);

private:
    void rebuildColumns();
    void setChanged(Recordset::Change change);

    RecordsetPtr m_rs;
    Recordset::Subscription m_subscription;
    EditHook m_editHook;
    DisplayHook m_displayHook;
    QHash<QString, QString> m_headings; // keys in lower case
    QStringList m_hidden; // lower case
    QVector<int> m_columns; // field index of each column
};
