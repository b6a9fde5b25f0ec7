/*
 * Checks, before a delete, whether other tables still refer to the rows being removed. kRules
 * pairs each parent table with one dependent table, its referring column and a sentence. refusal
 * counts the dependent rows pointing at any of the IDs for every rule of the given table, and
 * keeps a sentence for each nonzero count. requireFree throws those sentences as an InUse DbError
 * carrying the connection's location.
 */
#include "DeleteRules.h"

#include "Connection.h"
#include "DbError.h"

#include <Cursor.h>
#include <QStringList>

namespace {

struct Rule
{
    const char* table; // the table whose rows are deleted
    const char* dependent; // the table whose rows refer to them
    const char* column; // the dependent's column holding the reference
    const char* sentence; // %1: how many dependent rows
};

// A table may appear in several rules, tblMember, tblSubject and tblAccount among them, and every
// matching rule is checked, so one refusal can hold several sentences.
const Rule kRules[] = {
    {"tblCategory", "tblSubCategory", "CategoryID", "这栋楼还有 %1 个房间。请先删除这些房间。"},
    {"tblSubCategory", "tblMember", "SubCategoryID",
        "这个房间还有 %1 位住户(包括已迁出的住户)。请先删除这些住户,或把他们改到别的房间。"},
    {"tblMember", "tblAccount", "MemberID",
        "这位住户还有 %1 条收费记录。收费记录是账目的依据,不能随住户删除;住户迁出时请填写迁出日期。"},
    {"tblSubject", "tblAccount", "SubjectID", "这个收费项目还有 %1 条收费记录。"},
    {"tblMember", "tblPayment", "MemberID",
        "这位住户有 %1 张收据(包括已作废的)。收据是账目的依据,不能随住户删除。"},
    {"tblAccount", "tblPaymentLine", "AccountID",
        "这条收费记录已有 %1 笔收款(包括已作废的收据),不能删除或覆盖。收款有误请作废收据。"},
    {"tblClass", "tblSubject", "ClassID",
        "这个计数类型还有 %1 个收费项目在使用。请先把这些收费项目改为别的计数类型。"},
    {"tblCategory", "tblSharedMeter", "CategoryID", "这栋楼还有 %1 个公摊表。请先删除这些公摊表。"},
    {"tblSubject", "tblSharedMeter", "SubjectID", "这个收费项目还有 %1 个公摊表记入它的费用。"},
    {"tblSubject", "tblSharedMeter", "ReadItemID", "这个收费项目还有 %1 个公摊表随它抄表。"},
    {"tblAccount", "tblSharedCharge", "AccountID",
        "这条收费记录是公摊分摊的一部分,不能单独删除或覆盖。请在“公摊分摊”中整体撤销这个月的分摊。"},
    {"tblSharedMeter", "tblSharedReading", "MeterID",
        "这个公摊表已有 %1 个读数,读数是分摊的依据,不能随公摊表删除。"},
};

} // namespace

namespace DeleteRules {

QString refusal(Connection& connection, const QString& table, const QVariantList& ids)
{
    // No IDs means nothing to check; without this return the IN list would be empty.
    if (ids.isEmpty())
        return {};
    QStringList sentences;
    for (const Rule& rule : kRules) {
        // Table names match regardless of letter case.
        if (table.compare(QLatin1String(rule.table), Qt::CaseInsensitive) != 0)
            continue;
        QStringList marks;
        // One placeholder per ID, so three IDs give IN (?, ?, ?); table and column names come only
        // from kRules, and the IDs are bound as values.
        for (int i = 0; i < ids.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IN (%3)")
                                .arg(QLatin1String(rule.dependent), QLatin1String(rule.column),
                                    marks.join(QLatin1String(", ")));
        const auto q = connection.openCursor(sql, ids);
        // A cursor that yields no row counts as zero.
        const qlonglong count = q->next() ? q->value(0).toLongLong() : 0;
        if (count > 0)
            sentences << QString::fromUtf8(rule.sentence).arg(count);
    }
    // One sentence per line; empty when no rule found dependent rows.
    return sentences.join(QLatin1Char('\n'));
}

void requireFree(Connection& connection, const QString& table, const QVariantList& ids)
{
    const QString why = refusal(connection, table, ids);
    if (!why.isEmpty())
        throw DbError(DbError::InUse, why, {}, connection.location());
}

} // namespace DeleteRules
