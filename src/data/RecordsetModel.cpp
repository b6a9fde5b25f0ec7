/*
 * Adapts a Recordset to Qt's table model. A list of visible field indices maps grid columns to
 * fields, and rows map one-to-one onto the rows the set shows. A subscription on the set turns
 * each Change into either a one-row dataChanged or a full model reset. Cell edits go through
 * setData, which positions the set, assigns the value and calls Update. A refused write is
 * cancelled and reported through writeFailed, and a conflict or a vanished row also queues a
 * re-read of that row.
 */
#include "RecordsetModel.h"

#include "Numbers.h"

#include "DbError.h"

#include <QDateTime>

RecordsetModel::RecordsetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

RecordsetModel::~RecordsetModel() = default;

void RecordsetModel::setRecordset(RecordsetPtr recordset)
{
    beginResetModel();
    // Assigning an empty Subscription ends listening to the previous set before the new one is
    // taken, so its notifications no longer reach this model.
    m_subscription = Recordset::Subscription();
    m_rs = std::move(recordset);
    if (m_rs)
        m_subscription = m_rs->subscribe([this](Recordset::Change change) { setChanged(change); });
    // Columns depend on the new set's fields and on the hidden list, so they are rebuilt before
    // the reset ends.
    rebuildColumns();
    endResetModel();
}

void RecordsetModel::setChanged(Recordset::Change change)
{
    // RowChanged concerns the set's current row, so only that row's cells are repainted. Without a
    // current row or any columns, and for Reset, the whole model is reset, since rows may have
    // come or gone.
    if (change == Recordset::Change::RowChanged && m_rs && m_rs->hasCurrent() && columnCount() > 0) {
        const int row = m_rs->position();
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    refresh();
}

void RecordsetModel::setHeadings(const QHash<QString, QString>& headingsByField)
{
    m_headings.clear();
    // Keys are stored in lower case so headerData finds a heading whatever the field name's case.
    for (auto it = headingsByField.begin(); it != headingsByField.end(); ++it)
        m_headings.insert(it.key().toLower(), it.value());
    // Headings change no rows or columns, so a header repaint suffices instead of a reset.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void RecordsetModel::setHiddenFields(const QStringList& fieldNames)
{
    beginResetModel();
    m_hidden.clear();
    for (const QString& name : fieldNames)
        m_hidden << name.toLower();
    rebuildColumns();
    endResetModel();
}

void RecordsetModel::rebuildColumns()
{
    m_columns.clear();
    // A closed or absent set has no columns; columnCount reports 0 in the same states.
    if (!m_rs || m_rs->State() == Recordset::Closed)
        return;
    // Each field not in the hidden list takes the next column, so the list holds ascending field
    // indices; fields a, b, c with b hidden give columns [0, 2].
    for (int f = 0; f < m_rs->fieldCount(); ++f) {
        if (!m_hidden.contains(m_rs->fieldName(f).toLower()))
            m_columns << f;
    }
}

int RecordsetModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column] : -1;
}

int RecordsetModel::columnOfField(int field) const
{
    // Gives -1 for a hidden or unknown field, as QVector::indexOf does for a missing value.
    return m_columns.indexOf(field);
}

void RecordsetModel::refresh()
{
    beginResetModel();
    rebuildColumns();
    endResetModel();
}

void RecordsetModel::setCurrentRow(int row)
{
    // The set is moved only when the row differs from its current position.
    if (m_rs && m_rs->State() != Recordset::Closed && row != m_rs->position())
        m_rs->setPosition(row);
}

int RecordsetModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has child rows.
    if (parent.isValid() || !m_rs)
        return 0;
    return m_rs->RecordCount();
}

int RecordsetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_rs || m_rs->State() == Recordset::Closed)
        return 0;
    return m_columns.size();
}

QString RecordsetModel::displayText(const QVariant& value)
{
    if (value.isNull())
        return {};
    // Dates use the same text form as the stored values.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (value.typeId() == QMetaType::Double)
        return Numbers::plain(value.toDouble());
    if (value.typeId() == qMetaTypeId<Numbers::Money>())
        return Numbers::money(value.value<Numbers::Money>().cents);
    return value.toString();
}

QString RecordsetModel::refusedEdit(const DbError& error, int row, const QString& action)
{
    QString message = error.userMessage(action);
    // Only a conflict or a row gone since it was read calls for a re-read; any other refusal just
    // returns the message.
    if (error.kind() != DbError::Conflict && error.kind() != DbError::RowGone)
        return message;
    // The queued call runs after the current event has finished. The lambda holds its own
    // reference to the set and does nothing if the model now shows another set or the row is past
    // the end.
    QMetaObject::invokeMethod(
        this,
        [this, rs = m_rs, row] {
            if (!rs || rs != m_rs || row >= rs->RecordCount())
                return;
            try {
                rs->setPosition(row);
                // Resync reloads the row, or removes it from the set when it is gone. An error
                // here is only logged, since the user already gets the returned message.
                rs->Resync();
            } catch (const DbError& e) {
                qWarning("re-reading a row: %s", qUtf8Printable(e.details()));
            }
        },
        Qt::QueuedConnection);
    // A conflict gets an extra sentence appended, since the grid will show the row as re-read.
    if (error.kind() == DbError::Conflict)
        message += QStringLiteral("表格中显示的是它最新的内容。");
    return message;
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const
{
    const int field = fieldOfColumn(index.column());
    // Only display and edit roles carry values; a hidden or out-of-range column maps to field -1.
    if (!m_rs || !index.isValid() || field < 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    try {
        QVariant value = m_rs->valueAt(index.row(), field);
        // The hook sees the raw value before formatting, so its result feeds both the cell text
        // and an editor's starting value.
        if (m_displayHook)
            value = m_displayHook(field, value);
        if (role == Qt::DisplayRole)
            return displayText(value);
        return value;
    } catch (const DbError&) {
        return {};
    }
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_rs)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        // The heading is looked up by the lower-case field name, falling back to the name itself.
        const QString name = m_rs->fieldName(fieldOfColumn(section));
        return m_headings.value(name.toLower(), name);
    }
    // Rows are numbered from 1 in the vertical header.
    return section + 1;
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Every cell of a writable set is editable; the edit hook can still refuse a given field in
    // setData.
    if (m_rs && m_rs->isWritable())
        f |= Qt::ItemIsEditable;
    return f;
}

bool RecordsetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int field = fieldOfColumn(index.column());
    if (!m_rs || !index.isValid() || field < 0 || role != Qt::EditRole || !m_rs->isWritable())
        return false;
    // An editor commits on Enter or when it loses the focus, typed into or not: what it was
    // given, handed back unchanged, is no edit.
    const QVariant before = data(index, Qt::EditRole);
    // Comparing the display texts also catches values equal only in text, such as an integer 12
    // handed back by a line editor as the text "12".
    if (value == before || displayText(value) == displayText(before))
        return true;
    QVariant v = value;
    // The hook may refuse or rewrite v before anything reaches the set.
    if (m_editHook && !m_editHook(field, v))
        return false;
    try {
        // The position is set first because setValue and Update act on the set's current row.
        m_rs->setPosition(index.row());
        m_rs->setValue(field, v);
        m_rs->Update();
    } catch (const DbError& e) {
        // Update already drops its pending edit when refused. CancelUpdate also covers a throw
        // from setPosition or setValue.
        m_rs->CancelUpdate();
        const QString message = refusedEdit(e, index.row(), QStringLiteral("保存修改"));
        emit writeFailed(message);
        return false;
    }
    return true;
}

#include "moc_RecordsetModel.cpp"
