#pragma once

#include "Recordset.h"

#include <QAbstractTableModel>
#include <functional>

// Shows a record set in a grid: one column per field, headed by the field name, one row per row
// the set shows. The set's current row follows the grid's (setCurrentRow) and an edit made in a
// cell is written back through the set at once.
class RecordsetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Lets a window refuse an edit of a column (return false) or change the value first.
    using EditHook = std::function<bool(int column, QVariant& value)>;
    // Lets a window show something other than the stored value (a mask for a password).
    using DisplayHook = std::function<QVariant(int column, const QVariant& value)>;

    explicit RecordsetModel(QObject* parent = nullptr);

    void setRecordset(RecordsetPtr recordset);
    RecordsetPtr recordset() const { return m_rs; }
    void setEditHook(EditHook hook) { m_editHook = std::move(hook); }
    void setDisplayHook(DisplayHook hook) { m_displayHook = std::move(hook); }

    // Call after the window changed the set's rows (AddNew/Update, Delete, a filter).
    void refresh();
    void setCurrentRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    static QString displayText(const QVariant& value);

signals:
    // An edit the database refused; the message is ready for the user.
    void writeFailed(const QString& message);

private:
    RecordsetPtr m_rs;
    EditHook m_editHook;
    DisplayHook m_displayHook;
};
