/*
 * Holds the fee query's filter and turns it into a statement over viewqry plus the values to bind.
 * Each factory stores its texts through asTyped, so a condition that is set never holds a null
 * text. statement() and parameters() both test m_item before m_name, which keeps the placeholders
 * and the values in the same order.
 */
#include "FeeFilter.h"

#include <SqlText.h>

namespace {

// An empty box gives a null text, which the driver would bind as NULL and so match nothing; the
// filter compares with the empty text instead, as typed.
QString asTyped(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

FilterCondition FilterCondition::byItem(const QString& item)
{
    FilterCondition f;
    f.m_item = asTyped(item);
    return f;
}

FilterCondition FilterCondition::byItemAndName(const QString& item, const QString& name)
{
    FilterCondition f;
    f.m_item = asTyped(item);
    f.m_name = asTyped(name);
    return f;
}

FilterCondition FilterCondition::byName(const QString& name)
{
    FilterCondition f;
    f.m_name = asTyped(name);
    return f;
}

FilterCondition FilterCondition::afterReload(
    const FilterCondition& current, const QString& itemText, bool byResident, const QString& nameText)
{
    // A typed item decides first. With no item text and the box ticked, the filter becomes
    // byName(nameText), for example item "" ticked with "张三". With neither, the current filter
    // comes back unchanged.
    if (!itemText.isEmpty())
        return byResident ? byItemAndName(itemText, nameText) : byItem(itemText);
    if (byResident)
        return byName(nameText);
    return current;
}

QString FilterCondition::statement() const
{
    QString sql = QStringLiteral("select * From viewqry");
    if (m_item)
        sql += QStringLiteral(" where ") + SqlText::quotedIdentifier(QStringLiteral("科目"))
            + QStringLiteral(" = ?");
    // When both conditions are set, the name condition joins with " and " instead of a second "
    // where ".
    if (m_name)
        sql += (m_item ? QStringLiteral(" and ") : QStringLiteral(" where "))
            + SqlText::quotedIdentifier(QStringLiteral("名字")) + QStringLiteral(" = ?");
    return sql;
}

QVariantList FilterCondition::parameters() const
{
    QVariantList values;
    if (m_item)
        values << *m_item;
    if (m_name)
        values << *m_name;
    return values;
}
