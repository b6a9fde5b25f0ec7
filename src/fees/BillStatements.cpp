#include "BillStatements.h"

#include "SharedCharges.h"

#include "ChargeAmount.h"

#include <Cursor.h>
#include <DateText.h>
#include <DbError.h>
#include <Recordset.h>
#include <clsCurrentDb.h>

#include <QDateTime>
#include <QVarLengthArray>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

using namespace ChargeAmount;

const QStringView kLineEnd = u"\r\n";

bool isNull(const QVariant& v)
{
    return v.isNull();
}

// The quantity as delivered, for the reading line and for a charge that cannot be billed: text
// as it stands unless it is a number in exponent form, which is written out plainly.
void appendDelivered(QString& out, const QVariant& value)
{
    if (isNull(value))
        return;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.contains(u'e') || text.contains(u'E')) {
            if (const std::optional<Decimal> d = Numbers::storedText(text)) {
                d->appendTo(out);
                return;
            }
        }
        out += text;
        return;
    }
    if (const std::optional<Decimal> d = Numbers::stored(value))
        d->appendTo(out);
    else
        out += value.toString();
}

QStringView quantityNote(bool area, Quantity why)
{
    switch (why) {
    case Quantity::Empty:
        return area ? u"[面积为空,无法计费]" : u"[读数为空,无法计费]";
    case Quantity::OutOfRange:
        return area ? u"[面积超出范围,无法计费]" : u"[读数超出范围,无法计费]";
    case Quantity::NotNumber:
    case Quantity::Ok:
        break;
    }
    return area ? u"[面积不是数字,无法计费]" : u"[读数不是数字,无法计费]";
}

const QStringView kNoPrice = u"[单价为空,无法计费]";

// Year and month of a charge date: the stored text is read directly, other forms through Qt.
bool yearMonth(const QVariant& value, int* year, int* month)
{
    if (isNull(value))
        return false;
    QDate day;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        day = value.toDateTime().date();
        break;
    case QMetaType::QDate:
        day = value.toDate();
        break;
    default: {
        const QString text = value.toString();
        if (text.size() >= 7 && text[4] == u'-') {
            int y = 0;
            bool digits = true;
            for (int i = 0; i < 4 && digits; ++i) {
                digits = text[i].isDigit() && text[i].unicode() < 128;
                y = y * 10 + (text[i].unicode() - u'0');
            }
            if (digits && text[5].unicode() >= u'0' && text[5].unicode() <= u'9' && text[6].unicode() >= u'0'
                && text[6].unicode() <= u'9') {
                const int m = (text[5].unicode() - u'0') * 10 + (text[6].unicode() - u'0');
                if (m >= 1 && m <= 12 && (text.size() == 7 || text[7] == u'-')) {
                    *year = y;
                    *month = m;
                    return true;
                }
            }
        }
        day = DateText::fromText(text).date();
        break;
    }
    }
    if (!day.isValid())
        return false;
    *year = day.year();
    *month = day.month();
    return true;
}

// A column's cell put into the row the statement takes, converted only when its text differs from
// the row before: an owner's name, an item and its charge type come again row after row, and then
// the row keeps the value it has.
class CellReader
{
public:
    CellReader(int column, QVariant* into)
        : m_column(column)
        , m_into(into)
    {
    }
    void read(const Cursor& rows)
    {
        if (m_column < 0)
            return;
        if (rows.type(m_column) != Cursor::Type::Text) {
            *m_into = rows.value(m_column);
            m_isText = false;
            return;
        }
        const QByteArrayView bytes = rows.bytes(m_column);
        if (m_isText && bytes == QByteArrayView(m_text))
            return;
        m_text.resize(bytes.size());
        std::memcpy(m_text.data(), bytes.data(), std::size_t(bytes.size()));
        *m_into = QVariant(QString::fromUtf8(bytes));
        m_isText = true;
    }

private:
    int m_column;
    QVariant* m_into;
    QByteArray m_text;
    bool m_isText = false;
};

void readRows(clsCurrentDb& db, const FilterCondition& filter, BillStatementBuilder& builder,
    const BillProgress& progress, bool* stopped)
{
    // The rows are read once, straight from the engine, and each cell is converted only for the
    // statement: nothing holds a second copy of them. The charges table's count is a cheap upper
    // bound of the rows to come, enough to show how far the work has got.
    const qint64 total = progress
        ? qMax<qint64>(0, db.firstValue(QStringLiteral("SELECT COUNT(*) FROM tblAccount")).toLongLong())
        : 0;
    const QString statement = filter.statement();
    std::unique_ptr<Cursor> rows = db.connection().openCursor(statement, filter.parameters());
    const QString names[] = {QStringLiteral("名字"), QStringLiteral("科目"), QStringLiteral("收费类型"),
        QStringLiteral("数量或面积"), QStringLiteral("收费日期"), QStringLiteral("单价")};
    int column[6];
    for (int i = 0; i < 6; ++i) {
        column[i] = rows->columnIndex(names[i]);
        if (column[i] < 0)
            throw DbError(
                DbError::NoSuchField, QStringLiteral("查询 viewqry 中没有字段 %1").arg(names[i]), statement);
    }
    // An estate without shared meters reads nothing more, and its statements stay as they were.
    const QHash<qint64, QString> shared = SharedCharges::descriptions(db.connection());
    const int chargeColumn = shared.isEmpty() ? -1 : rows->columnIndex(QStringLiteral("ChargeKey"));
    const int memberColumn = rows->columnIndex(QStringLiteral("MemberKey"));
    const int newMeterColumn = rows->columnIndex(QStringLiteral("NewMeter"));
    // A charge takes one or two lines of some forty characters; reserving them spares copying a
    // large statement over and over as it grows.
    if (!builder.hasSink() && total > 0)
        builder.reserve(total * 48);
    BillRow row;
    CellReader cells[] = {{column[0], &row.name}, {column[1], &row.item}, {column[2], &row.chargeType},
        {column[3], &row.quantity}, {column[4], &row.date}, {column[5], &row.unitPrice},
        {memberColumn, &row.member}, {newMeterColumn, &row.newMeter}};
    qint64 done = 0;
    while (rows->next()) {
        if (progress && done % 8192 == 0 && !progress(qMin(done, total), total)) {
            *stopped = true;
            return;
        }
        ++done;
        for (CellReader& cell : cells)
            cell.read(*rows);
        row.shared = chargeColumn < 0 ? QString() : shared.value(rows->value(chargeColumn).toLongLong());
        builder.addRow(row);
    }
    // Lets go of the file before the last of the text is handed on.
    rows.reset();
    builder.finish();
    if (progress)
        progress(total, total);
}

} // namespace

BillStatementBuilder::BillStatementBuilder()
{
    m_noDate.full = m_noDate.monthOnly = QStringLiteral("[无收费日期]");
}

BillStatementBuilder::BillStatementBuilder(Sink sink, int chunkSize)
    : BillStatementBuilder()
{
    m_sink = std::move(sink);
    m_chunkSize = qMax(1, chunkSize);
    m_text.reserve(m_chunkSize + 512);
}

const BillStatementBuilder::Period& BillStatementBuilder::periodOf(const QVariant& date)
{
    int year = 0;
    int month = 0;
    if (!yearMonth(date, &year, &month))
        return m_noDate;
    // Charges of one item come month after month; the labels of the last month serve again.
    if (year != m_period.year || month != m_period.month) {
        m_period.year = year;
        m_period.month = month;
        m_period.monthOnly = QString::number(month) + QStringLiteral("月");
        m_period.full = QString::number(year) + QStringLiteral("年 ") + m_period.monthOnly;
    }
    return m_period;
}

void BillStatementBuilder::addRow(const BillRow& row)
{
    ++m_rows;
    QString& out = m_text;

    // Owner: another resident's record, or a name that differs once its outer blanks are gone,
    // starts a section; a null name never differs by itself.
    bool newOwner = !isNull(row.member) && !isNull(m_ownerRecord) && row.member != m_ownerRecord;
    if (!isNull(row.member))
        m_ownerRecord = row.member;
    if (!isNull(row.name)) {
        const QString name = row.name.toString();
        const QStringView trimmed = QStringView(name).trimmed();
        if (newOwner || trimmed != m_owner) {
            m_owner = trimmed.toString();
            newOwner = true;
        }
    } else if (newOwner) {
        m_owner.clear();
    }
    if (newOwner) {
        out += u"------------------\r\n\r\n\r\n业主名称:";
        out += m_owner;
        out += kLineEnd;
    }

    // Item: likewise, and always anew under a new owner.
    bool newItem = newOwner;
    QString item;
    QStringView trimmedItem;
    if (!isNull(row.item)) {
        item = row.item.toString();
        trimmedItem = QStringView(item).trimmed();
        newItem = newItem || trimmedItem != m_item;
    }
    if (newItem) {
        m_chain.restart();
        m_previousPeriod.clear();
        m_item = trimmedItem.toString();
        out += u"\r\n项目名称为:";
        out += m_item;
        out += u" -收费类型:";
        if (!isNull(row.chargeType))
            out += row.chargeType.toString();
        out += kLineEnd;
    }

    const Period& period = periodOf(row.date);
    const bool newMeter = isNewMeter(row.newMeter);
    const Charge charge = m_chain.add(row.quantity, row.chargeType, row.unitPrice, newMeter);
    if (newMeter && charge.kind == Kind::Metered)
        m_previousPeriod.clear();

    switch (charge.kind) {
    case Kind::FixedAmount:
        if (!row.shared.isEmpty()) {
            // A share of a shared meter says what it was split from and how.
            out += period.full;
            out += u"      ";
            out += row.shared;
            out += kLineEnd;
            break;
        }
        // The unit price is the fee.
        out += period.full;
        out += u"      费用为:";
        if (charge.amount)
            charge.amount->appendTo(out);
        else
            out += kNoPrice;
        out += kLineEnd;
        break;
    case Kind::Area:
        out += period.full;
        out += u"   面积为:";
        if (charge.quantity == Quantity::Ok)
            appendFixed(out, charge.measure);
        else
            appendDelivered(out, row.quantity);
        out += u"   费用为:";
        if (charge.quantity != Quantity::Ok)
            out += quantityNote(true, charge.quantity);
        else if (!charge.amount)
            out += kNoPrice;
        else
            charge.amount->appendTo(out);
        out += kLineEnd;
        break;
    case Kind::Metered:
        // A meter reading, billed from the previous reading of this item section.
        out += period.monthOnly;
        out += u"  数量为 ";
        appendDelivered(out, row.quantity);
        out += kLineEnd;
        out += u"收费时间段为 ";
        if (m_previousPeriod.isEmpty())
            out += u" [暂无上次数据] ";
        else
            out += m_previousPeriod;
        out += u'-';
        out += period.full;
        out += u"  费用为:";
        if (charge.quantity != Quantity::Ok) {
            out += quantityNote(false, charge.quantity);
        } else if (!charge.amount) {
            out += kNoPrice;
        } else {
            appendFixed(out, charge.measure);
            out += u'*';
            charge.price->appendTo(out);
            out += u"为: ";
            charge.amount->appendTo(out);
        }
        if (charge.movesChain)
            m_previousPeriod = period.full;
        out += kLineEnd;
        break;
    }
    flushIfFull();
}

void BillStatementBuilder::flushIfFull()
{
    if (m_sink && m_text.size() >= m_chunkSize) {
        m_sink(m_text);
        m_text.resize(0);
    }
}

void BillStatementBuilder::finish()
{
    if (m_sink && !m_text.isEmpty()) {
        m_sink(m_text);
        m_text.resize(0);
    }
}

void BillStatementBuilder::reserve(qint64 characters)
{
    // Beyond what a QString can hold the text simply grows as it goes.
    if (characters > 0 && characters < (qint64(1) << 30))
        m_text.reserve(qsizetype(characters));
}

QString BillStatementBuilder::takeText()
{
    QString text = m_text;
    m_text = QString();
    if (m_sink)
        m_text.reserve(m_chunkSize + 512);
    return text;
}

QString BuildBillStatements(const QVector<BillRow>& rows)
{
    BillStatementBuilder builder;
    for (const BillRow& row : rows)
        builder.addRow(row);
    return builder.takeText();
}

QString BuildBillStatements(clsCurrentDb& db, const FilterCondition& filter)
{
    BillStatementBuilder builder;
    bool stopped = false;
    readRows(db, filter, builder, {}, &stopped);
    return builder.takeText();
}

bool WriteBillStatements(clsCurrentDb& db, const FilterCondition& filter,
    const BillStatementBuilder::Sink& sink, const BillProgress& progress)
{
    BillStatementBuilder builder(sink);
    bool stopped = false;
    readRows(db, filter, builder, progress, &stopped);
    return !stopped;
}
