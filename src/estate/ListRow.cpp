#include "ListRow.h"

#include "KeyedList.h"

#include <DbError.h>
#include <Recordset.h>
#include <modFunction.h>

#include <QTreeWidgetItem>
#include <QtGlobal>
#include <exception>

namespace {

// A cell is only given a value the record holds: an empty column leaves the cell as it is.
QString present(const Recordset& record, const QString& column)
{
    const QVariant value = record.value(column);
    if (value.isNull())
        throw DbError(DbError::Unknown, QStringLiteral("%1 为空").arg(column));
    return modFunction::ValueText(value);
}

} // namespace

ListRow::ListRow(KeyedList* list, const Recordset& record)
    : m_list(list)
    , m_record(record)
{
}

void ListRow::step(const char* what, const std::function<void()>& work)
{
    try {
        work();
    } catch (const DbError& e) {
        // Left out on purpose; whoever looks after the machines can still see why.
        if (e.kind() != DbError::Unknown)
            qWarning("list row, %s: %s", what, qUtf8Printable(e.details()));
    } catch (const std::exception& e) {
        qWarning("list row, %s: %s", what, e.what());
    }
}

void ListRow::addItem(const QString& textColumn, const QIcon& icon)
{
    step("item", [&] {
        const QVariant id = m_record.value(QStringLiteral("ID"));
        if (id.isNull())
            throw DbError(DbError::Unknown, QStringLiteral("ID 为空"));
        // A record without a name is still listed, so that it can be chosen and given one.
        const QString text = modFunction::ValueText(m_record.value(textColumn));
        m_item = m_list->addItem(KeyedList::keyFor(id), text, icon);
    });
}

void ListRow::setCell(int cell, const QString& column)
{
    setCell(cell, [&] { return present(m_record, column); });
}

void ListRow::setCell(int cell, const std::function<QString()>& value)
{
    if (!m_item)
        return;
    step("cell", [&] {
        m_item->setText(cell, value());
        m_filled.insert(cell);
    });
}

void ListRow::setCellIcon(int cell, const QIcon& icon)
{
    if (m_item && m_filled.contains(cell))
        m_item->setIcon(cell, icon);
}
