#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

// The filter the fee query applied last: no filter, a charge item, a charge item and a resident,
// or a resident. Both are whole-text equality on the columns 科目 and 名字 of viewqry. The fee-query
// window keeps one while it is open; its bill statement and the database tool read the same rows
// through it.
class FilterCondition
{
public:
    // No filter: every row of viewqry.
    FilterCondition() = default;

    static FilterCondition none() { return {}; }
    static FilterCondition byItem(const QString& item);
    static FilterCondition byItemAndName(const QString& item, const QString& name);
    static FilterCondition byName(const QString& name);

    // The filter a reload of the fee query builds from its controls: the typed charge item,
    // with the resident name when "过滤用户" is ticked; the resident name alone when only the box
    // is ticked; and with neither, the filter in force stays as it is. Texts are taken as typed.
    static FilterCondition afterReload(
        const FilterCondition& current, const QString& itemText, bool byResident, const QString& nameText);

    bool isNone() const { return !m_item && !m_name; }
    bool hasItem() const { return m_item.has_value(); }
    bool hasName() const { return m_name.has_value(); }
    QString item() const { return m_item.value_or(QString()); }
    QString name() const { return m_name.value_or(QString()); }

    // The statement over viewqry, all columns, in the order the query delivers them, with one
    // placeholder per condition; the values come from parameters(), in the same order.
    QString statement() const;
    QVariantList parameters() const;

    bool operator==(const FilterCondition& other) const
    {
        return m_item == other.m_item && m_name == other.m_name;
    }
    bool operator!=(const FilterCondition& other) const { return !(*this == other); }

private:
    std::optional<QString> m_item;
    std::optional<QString> m_name;
};
