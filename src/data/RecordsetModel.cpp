#include "RecordsetModel.h"

#include "DbError.h"

#include <QDateTime>

RecordsetModel::RecordsetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void RecordsetModel::setRecordset(RecordsetPtr recordset)
{
    beginResetModel();
    m_rs = std::move(recordset);
    endResetModel();
}

void RecordsetModel::refresh()
{
    beginResetModel();
    endResetModel();
}

void RecordsetModel::setCurrentRow(int row)
{
    if (m_rs && m_rs->State() != Recordset::Closed)
        m_rs->setPosition(row);
}

int RecordsetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_rs)
        return 0;
    return m_rs->RecordCount();
}

int RecordsetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_rs || m_rs->State() == Recordset::Closed)
        return 0;
    return m_rs->fieldCount();
}

QString RecordsetModel::displayText(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const
{
    if (!m_rs || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    try {
        QVariant value = m_rs->valueAt(index.row(), index.column());
        if (m_displayHook)
            value = m_displayHook(index.column(), value);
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
    if (orientation == Qt::Horizontal)
        return m_rs->fieldName(section);
    return section + 1;
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_rs && m_rs->isWritable())
        f |= Qt::ItemIsEditable;
    return f;
}

bool RecordsetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_rs || !index.isValid() || role != Qt::EditRole || !m_rs->isWritable())
        return false;
    QVariant v = value;
    if (m_editHook && !m_editHook(index.column(), v))
        return false;
    try {
        m_rs->setPosition(index.row());
        m_rs->setValue(index.column(), v);
        m_rs->Update();
    } catch (const DbError& e) {
        m_rs->CancelUpdate();
        emit writeFailed(e.userMessage(QStringLiteral("保存修改")));
        return false;
    }
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}
