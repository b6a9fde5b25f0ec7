#pragma once

#include "ReadingSheet.h"

#include <QAbstractTableModel>
#include <QVector>

// Shows a month's readings in a grid: a row per room with its resident, the previous reading, the
// month's reading (or area) to type, the use, the amount, the confirmation of a warning and what
// the checks say. Every change of an entry is checked at once, in its row only.
class ReadingModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class Column { Line, Building, Room, Resident, Previous, Entry, Used, Amount, Confirm, Note };

    explicit ReadingModel(QObject* parent = nullptr);

    // The rows to show; a sheet's line numbers as a first column when asked. Edited: the rows hold
    // entries not saved yet.
    void setSheet(const ReadingSheet& sheet, bool showLines, bool edited = false);
    const ReadingSheet& sheet() const { return m_sheet; }
    bool isEmpty() const { return m_sheet.size() == 0; }
    // Whether the rows hold entries typed or warnings confirmed that were not saved.
    bool edited() const { return m_edited; }

    // The grid's column of a kind; -1 when this item has none.
    int column(Column kind) const { return int(m_columns.indexOf(kind)); }
    // Whether a row's entry can be typed: a row that names a household.
    bool entryEditable(int row) const;
    // What the use column says of a reading below the one before until it is confirmed.
    static QString lowerReadingText();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // An entry or a confirmation changed: the counts under the grid are told again.
    void checksChanged();

private:
    QString text(int row, Column kind, const ReadingCheck& check) const;
    // A reading below the one before, not yet confirmed as a new meter's: shown with no use and
    // no amount, only the question.
    static bool unconfirmedLower(const ReadingCheck& check);

    ReadingSheet m_sheet;
    QVector<Column> m_columns;
    bool m_edited = false;
};
