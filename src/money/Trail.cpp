/*
 * Reads the database's trail of changes and turns its rows into text for a list. find builds a
 * WHERE clause from whichever filter fields are set and binds each one as a parameter. It takes
 * the newest rows by ID, up to the limit, and reverses them so the caller gets the oldest first.
 * Each Entry keeps the recorded before and after values as JSON text; changes() parses them and
 * formats each column through valueText, which shows money columns in yuan. kTables holds the
 * tables the trail covers, in the order they are listed, with their display names.
 */
#include "Trail.h"

#include <Connection.h>
#include <Cursor.h>
#include <DateText.h>
#include <Numbers.h>
#include <clsCurrentDb.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace Trail {

namespace {

struct Named
{
    // A database table name paired with its display name; the name is a UTF-8 literal and is
    // decoded as such.
    const char* table;
    const char* name;
};

const Named kTables[] = {
    {"tblAccount", "收费记录"},
    {"tblPayment", "收款"},
    {"tblPaymentLine", "收款明细"},
    {"tblBalanceMove", "预存款"},
    {"tblDeposit", "押金"},
    {"tblReceiptPrint", "补打收据"},
    {"tblMonthClose", "月结"},
    {"tblDayClose", "日结"},
    {"tblSubject", "收费项目"},
    {"tblMember", "住户"},
    {"tblUser", "用户"},
    {"tblAccessCode", "查询码"},
    {"tblFeeRule", "收费规则"},
    {"tblWaiver", "减免"},
    {"tblLateFeeLine", "滞纳金收款"},
    {"tblSharedMeter", "公摊表"},
    {"tblSharedShare", "公摊份额"},
    {"tblSharedReading", "公摊表读数"},
    {"tblSharedSplit", "公摊分摊"},
    {"tblSharedCharge", "公摊分摊明细"},
};

// The money columns hold whole fen; an auditor reads them in yuan, as every window shows money.
bool inFen(const QString& column)
{
    static const QStringList columns = {QStringLiteral("Amount"), QStringLiteral("RefundAmount"),
                                        QStringLiteral("ConvertedAmount"), QStringLiteral("Total")};
    // The match ignores case, so "amount" and "AMOUNT" also count as money columns.
    return columns.contains(column, Qt::CaseInsensitive);
}

QString valueText(const QJsonValue& v, const QString& column = QString())
{
    if (v.isNull() || v.isUndefined())
        return QStringLiteral("(空)");
    // Only a whole number in a money column goes through Numbers::money: an Amount of 12345
    // becomes Numbers::money(12345). A fractional value falls through to a plain number.
    if (v.isDouble() && inFen(column) && v.toDouble() == qint64(v.toDouble()))
        return Numbers::money(qint64(v.toDouble()));
    if (v.isDouble()) {
        const double d = v.toDouble();
        // A whole double prints without a decimal point, so 3.0 shows as "3"; any other value
        // keeps up to 15 significant digits.
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
    }
    return v.toVariant().toString();
}

QJsonObject objectOf(const QString& text)
{
    // Empty text gives an empty object. Text that does not parse as a JSON object also ends up as
    // an empty object.
    return text.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

QString Entry::actionText() const
{
    if (action == QLatin1String("insert"))
        return QStringLiteral("新增");
    if (action == QLatin1String("update"))
        return QStringLiteral("修改");
    if (action == QLatin1String("delete"))
        return QStringLiteral("删除");
    // An action other than these three is shown as it was recorded.
    return action;
}

QString Entry::tableText() const
{
    return Trail::tableText(table);
}

QString Entry::changes() const
{
    const QJsonObject before = objectOf(oldValues);
    const QJsonObject after = objectOf(newValues);
    QStringList parts;
    // For an update, only the columns present in the new values are walked, and a column whose
    // value did not change is left out.
    if (action == QLatin1String("update")) {
        for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
            const QJsonValue was = before.value(it.key());
            // A column recorded only as changed (a password) has no value before.
            if (!before.contains(it.key())) {
                // A column present only afterwards is listed without an arrow, unless its value is
                // null.
                if (!it.value().isNull())
                    parts << it.key() + QStringLiteral(": ") + valueText(it.value(), it.key());
                continue;
            }
            if (was != it.value())
                parts << QStringLiteral("%1: %2 → %3").arg(it.key(), valueText(was, it.key()), valueText(it.value(), it.key()));
        }
    } else {
        // A delete lists the values from before, and any other action lists the values after; null
        // values are skipped either way.
        const QJsonObject& values = action == QLatin1String("delete") ? before : after;
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            if (!it.value().isNull())
                parts << it.key() + QStringLiteral("=") + valueText(it.value(), it.key());
        }
    }
    return parts.join(QStringLiteral("; "));
}

QStringList tables()
{
    QStringList out;
    for (const Named& n : kTables)
        out << QString::fromLatin1(n.table);
    return out;
}

QString tableText(const QString& table)
{
    for (const Named& n : kTables) {
        // Names are compared without regard to case; a table that is not known is returned as it
        // was given.
        if (table.compare(QLatin1String(n.table), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(n.name);
    }
    return table;
}

QVector<Entry> find(clsCurrentDb& db, const Filter& filter, int limit)
{
    QStringList where;
    QVariantList params;
    // The start day is included. The end day becomes the following day's start and an exclusive
    // bound, so to=17th keeps every entry before the 18th.
    if (filter.from.isValid()) {
        where << QStringLiteral("t.DoneAt >= ?");
        params << DateText::toText(filter.from);
    }
    if (filter.to.isValid()) {
        where << QStringLiteral("t.DoneAt < ?");
        params << DateText::toText(filter.to.addDays(1));
    }
    if (!filter.user.trimmed().isEmpty()) {
        where << QStringLiteral("t.UserName = ?");
        params << filter.user.trimmed();
    }
    if (filter.member != 0) {
        where << QStringLiteral("t.MemberID = ?");
        params << filter.member;
    }
    // The owner number is resolved through a subquery; when a member is also given, both
    // conditions must hold.
    if (!filter.ownerNumber.trimmed().isEmpty()) {
        where << QStringLiteral("t.MemberID IN (SELECT ID FROM tblMember WHERE 编号 = ?)");
        params << filter.ownerNumber.trimmed();
    }
    if (!filter.receipt.trimmed().isEmpty()) {
        where << QStringLiteral("t.ReceiptNo = ?");
        params << filter.receipt.trimmed();
    }
    if (!filter.table.trimmed().isEmpty()) {
        where << QStringLiteral("t.TableName = ?");
        params << filter.table.trimmed();
    }
    QString sql = QStringLiteral("SELECT t.ID, t.DoneAt, t.UserName, t.Workstation, t.Outside, t.TableName, t.RowKey, "
                                 "t.Action, t.MemberID, t.ReceiptNo, t.OldValues, t.NewValues FROM tblTrail t");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // The limit is written into the SQL text rather than bound as a parameter.
    sql += QStringLiteral(" ORDER BY t.ID DESC LIMIT %1").arg(limit);
    QVector<Entry> out;
    const auto q = db.connection().openCursor(sql, params);
    while (q->next()) {
        Entry e;
        e.id = q->value(0).toLongLong();
        e.at = DateText::fromText(q->value(1).toString());
        e.user = q->value(2).toString();
        e.workstation = q->value(3).toString();
        e.outside = q->value(4).toInt() != 0;
        e.table = q->value(5).toString();
        e.row = q->value(6).toLongLong();
        e.action = q->value(7).toString();
        e.member = q->value(8).toLongLong();
        e.receipt = q->value(9).toString();
        e.oldValues = q->value(10).toString();
        e.newValues = q->value(11).toString();
        out << e;
    }
    // The query runs newest first so that LIMIT keeps the latest rows; reversing the list gives
    // oldest first.
    std::reverse(out.begin(), out.end());
    return out;
}

} // namespace Trail
