/*
 * Decides column by column whether the value to store changes what was read, then builds one
 * UPDATE from the columns that do. A column that differs is both written and guarded by the value
 * it was read with, so a row another workstation has changed meanwhile fails the guards and the
 * update touches no row. Parameters follow the order of the ? marks: set values, key, guard
 * values.
 */
#include "OptimisticUpdate.h"

#include "Bind.h"
#include "DateText.h"
#include "SqlText.h"

#include <QStringList>

namespace {

bool isNumber(const QVariant& v)
{
    return Bind::isInteger(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

QString numberText(const QVariant& v)
{
    return Bind::isInteger(v) ? QString::number(v.toLongLong()) : QString::number(v.toDouble(), 'g', 15);
}

} // namespace

namespace OptimisticUpdate {

bool differs(const QVariant& read, const QVariant& value)
{
    const QVariant v = DateText::toStored(value);
    // Both null counts as equal; exactly one null counts as a change.
    if (read.isNull() || v.isNull())
        return read.isNull() != v.isNull();
    if (isNumber(read)) {
        // A number column stores a typed number as the number it is.
        if (Bind::isInteger(read)) {
            if (Bind::isInteger(v))
                return v.toLongLong() != read.toLongLong();
            // A typed text is compared by its whole value ("25" with 25); "25.0" fails toLongLong
            // and falls through to the double comparison, where 25.0 equals 25.
            bool whole = false;
            const qlonglong n = isNumber(v) ? 0 : v.toString().trimmed().toLongLong(&whole);
            if (whole)
                return n != read.toLongLong();
        }
        bool ok = false;
        const double x = v.toDouble(&ok);
        // A text that is no number, such as "abc" against a number column, always counts as a
        // change.
        return !ok || x != read.toDouble();
    }
    if (read.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QByteArray)
        return read.toByteArray() != v.toByteArray();
    // A number stored into a text column is compared as the text it would be written as, with up
    // to 15 significant digits.
    const QString written = isNumber(v) ? numberText(v) : v.toString();
    return written != read.toString();
}

Statement build(const QString& table, const QString& keyColumn, const QVariant& key,
    const QList<Column>& columns, const QString& returning)
{
    QStringList sets;
    QStringList guards;
    QVariantList setValues;
    QVariantList guardValues;
    for (const Column& c : columns) {
        // An unchanged column is neither written nor guarded, so another workstation's change to
        // it stands.
        if (!differs(c.read, c.value))
            continue;
        const QString name = SqlText::quotedIdentifier(c.name);
        sets << name + QStringLiteral(" = ?");
        setValues << c.value;
        // IS rather than =, so a column read as NULL still matches NULL.
        guards << name + QStringLiteral(" IS ?");
        guardValues << c.read;
    }
    Statement s;
    if (sets.isEmpty())
        return s;
    s.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? AND %4")
                .arg(SqlText::quotedIdentifier(table), sets.join(QStringLiteral(", ")), keyColumn,
                    guards.join(QStringLiteral(" AND ")));
    if (!returning.isEmpty())
        s.sql += QLatin1Char(' ') + returning;
    // With columns a and b differing, the text is SET a = ?, b = ? WHERE key = ? AND a IS ? AND b
    // IS ?, so the params are a's value, b's value, the key, a's read value and b's read value.
    s.params = setValues;
    s.params << key;
    s.params += guardValues;
    return s;
}

} // namespace OptimisticUpdate
