/*
 * Presents a ReadingSheet as an editable Qt table whose columns depend on how the sheet's item is
 * charged. setSheet rebuilds the column list and resets the model. data and text ask the sheet for
 * the row's check on every call, so nothing derived is cached and an edit shows as soon as setData
 * stores it in the model's own sheet. setData accepts only a typed entry or a confirmation tick;
 * it marks the model edited, repaints the whole row and emits checksChanged so that listeners can
 * recount.
 */
#include "ReadingModel.h"

#include <QBrush>
#include <QColor>

ReadingModel::ReadingModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// The reset covers both the sheet and m_columns, because views take the column count from
// m_columns. checksChanged follows the reset so that counts shown elsewhere match the new sheet.
// For example, a metered item with lines shown gets 10 columns, and a fixed item without lines
// gets 5 (Building, Room, Resident, Amount, Note).
void ReadingModel::setSheet(const ReadingSheet& sheet, bool showLines, bool edited)
{
    beginResetModel();
    m_sheet = sheet;
    m_edited = edited;
    m_columns.clear();
    if (showLines)
        m_columns << Column::Line;
    m_columns << Column::Building << Column::Room << Column::Resident;
    switch (m_sheet.item().kind) {
    case ReadingItem::Kind::Metered:
        m_columns << Column::Previous << Column::Entry << Column::Used << Column::Amount << Column::Confirm;
        break;
    case ReadingItem::Kind::Area:
        // An area unlike the room's registered one is confirmed like a lower reading.
        m_columns << Column::Entry << Column::Amount << Column::Confirm;
        break;
    case ReadingItem::Kind::Fixed:
        m_columns << Column::Amount;
        break;
    }
    m_columns << Column::Note;
    endResetModel();
    emit checksChanged();
}

bool ReadingModel::entryEditable(int row) const
{
    // Only Found rows take an entry; vacant, duplicate and refused rows keep theirs read-only.
    return m_sheet.row(row).place == ReadingPlace::Found;
}

int ReadingModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_sheet.size();
}

int ReadingModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ReadingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and out-of-range sections keep the base class's default.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const bool area = m_sheet.item().kind == ReadingItem::Kind::Area;
    switch (m_columns[section]) {
    case Column::Line:
        return QStringLiteral("行号");
    case Column::Building:
        return QStringLiteral("楼号");
    case Column::Room:
        return QStringLiteral("房间号");
    case Column::Resident:
        return QStringLiteral("住户");
    case Column::Previous:
        return QStringLiteral("上次读数");
    case Column::Entry:
        // The same Entry column holds the area for an area item, so only its header changes.
        return area ? QStringLiteral("面积") : QStringLiteral("本月读数");
    case Column::Used:
        return QStringLiteral("用量");
    case Column::Amount:
        return QStringLiteral("金额");
    case Column::Confirm:
        return QStringLiteral("确认");
    case Column::Note:
        return QStringLiteral("检查结果");
    }
    return {};
}

bool ReadingModel::unconfirmedLower(const ReadingCheck& check)
{
    return check.lower && !check.newMeter;
}

QString ReadingModel::lowerReadingText()
{
    return QStringLiteral("读数低于上次,请确认是否换表");
}

QString ReadingModel::text(int row, Column kind, const ReadingCheck& check) const
{
    const ReadingRow& r = m_sheet.row(row);
    switch (kind) {
    case Column::Line:
        return QString::number(r.line);
    case Column::Building:
        return r.building;
    case Column::Room:
        return r.room;
    case Column::Resident:
        return r.memberName;
    case Column::Previous: {
        // The period of the last charge that moved the chain is appended in brackets only when
        // both it and the reading are known; otherwise the reading alone (possibly empty) is
        // shown.
        const QString previous = m_sheet.previousReading(row);
        return previous.isEmpty() || r.previousPeriod.isEmpty()
            ? previous
            : previous + QStringLiteral(" (") + r.previousPeriod + u')';
    }
    case Column::Entry:
        return r.entry;
    case Column::Used:
        // A reading below the last one is no use of less than nothing: it is a new meter or a
        // mistake, which the clerk says.
        if (unconfirmedLower(check))
            return lowerReadingText();
        // Use is shown only for a charge whose quantity was accepted, written in the fixed-point
        // form the sheet uses elsewhere.
        if (check.charge && check.charge->quantity == ChargeAmount::Quantity::Ok) {
            QString used;
            ChargeAmount::appendFixed(used, check.charge->measure);
            return used;
        }
        return {};
    case Column::Amount: {
        // No amount is shown while a lower reading waits for confirmation, nor when there is no
        // amount.
        if (unconfirmedLower(check) || !check.charge || !check.charge->amount)
            return {};
        const QString amount = check.charge->amount->text();
        // An amount whose text starts with a minus sign is shown blank.
        return amount.startsWith(u'-') ? QString() : amount;
    }
    case Column::Confirm:
        return {};
    case Column::Note:
        return m_sheet.note(row);
    }
    return {};
}

QVariant ReadingModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_sheet.size() || index.column() >= m_columns.size())
        return {};
    const Column kind = m_columns[index.column()];
    // The check is recomputed on every call, for every role, from the sheet's current row.
    const ReadingCheck check = m_sheet.check(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return text(index.row(), kind, check);
    case Qt::ToolTipRole:
        return kind == Column::Note || kind == Column::Confirm ? m_sheet.note(index.row()) : QVariant();
    case Qt::CheckStateRole:
        // Only a row whose check needs confirming gets a checkbox; an empty QVariant for any other
        // row makes Qt draw none.
        if (kind == Column::Confirm && check.needsConfirming())
            return m_sheet.row(index.row()).confirmed ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        // The question text in the Used column is words, so it is left-aligned while the number
        // columns are right-aligned.
        if (kind == Column::Used && unconfirmedLower(check))
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (kind == Column::Previous || kind == Column::Entry || kind == Column::Used
            || kind == Column::Amount || kind == Column::Line)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole:
        // A row that will not be recorded as it stands stands out; an entry cell is told apart.
        switch (check.state) {
        case ReadingCheck::State::Refused:
            return QBrush(QColor(255, 214, 214));
        case ReadingCheck::State::Unconfirmed:
            return QBrush(QColor(255, 240, 190));
        case ReadingCheck::State::Skipped:
            // In a skipped row, only an entry cell the clerk can still type into stays white.
            return kind == Column::Entry && entryEditable(index.row()) ? QBrush(QColor(255, 255, 255))
                                                                       : QBrush(QColor(238, 238, 238));
        case ReadingCheck::State::Ready:
            // A ready row tints just its entry cell; its other cells keep the view's default
            // background.
            return kind == Column::Entry ? QBrush(QColor(232, 245, 233)) : QVariant();
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags ReadingModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    const Column kind = m_columns[index.column()];
    // These flags back what data shows: the editable Entry cells are the white ones, and a tick
    // can be set only where a checkbox is drawn.
    if (kind == Column::Entry && entryEditable(index.row()))
        f |= Qt::ItemIsEditable;
    if (kind == Column::Confirm) {
        const ReadingCheck check = m_sheet.check(index.row());
        if (check.needsConfirming())
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

bool ReadingModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    const Column kind = m_columns[index.column()];
    if (kind == Column::Entry && role == Qt::EditRole && entryEditable(index.row())) {
        // Digits typed in full width, as a Chinese input method may give them, are plain digits.
        const QString entry = value.toString().normalized(QString::NormalizationForm_KC).trimmed();
        // An unchanged entry returns true without marking the model edited or clearing the tick,
        // so an editor opened and left alone changes nothing.
        if (entry == m_sheet.row(index.row()).entry)
            return true;
        m_sheet.setEntry(index.row(), entry);
        // A new reading is confirmed anew.
        m_sheet.setConfirmed(index.row(), false);
    } else if (kind == Column::Confirm && role == Qt::CheckStateRole) {
        // Only Qt::Checked counts as confirmed; a partial state clears the confirmation.
        m_sheet.setConfirmed(index.row(), value.toInt() == Qt::Checked);
    } else {
        return false;
    }
    m_edited = true;
    // The whole row is repainted because one entry changes the use, amount, checkbox, note and
    // background of its cells.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    emit checksChanged();
    return true;
}

#include "moc_ReadingModel.cpp"
