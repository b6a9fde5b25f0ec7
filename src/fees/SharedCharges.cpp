/*
 * Converts a split basis between its stored text, its display text and the enum. Divides a total
 * in fen by weights using the largest-remainder rule. Formats each household's recorded share as
 * one line. descriptions() reads every recorded share together with its split and item, and passes
 * each through text().
 */
#include "SharedCharges.h"

#include <Connection.h>
#include <Cursor.h>
#include <Lookup.h>
#include <Numbers.h>

#include <algorithm>
#include <numeric>

namespace SharedCharges {

Basis basisOf(const QString& stored)
{
    if (stored == QLatin1String("equal"))
        return Basis::Equal;
    if (stored == QLatin1String("shares"))
        return Basis::Shares;
    return Basis::Area;
}

QString storedBasis(Basis basis)
{
    switch (basis) {
    case Basis::Area:
        return QStringLiteral("area");
    case Basis::Equal:
        return QStringLiteral("equal");
    case Basis::Shares:
        return QStringLiteral("shares");
    }
    return QStringLiteral("area");
}

QString basisText(Basis basis)
{
    switch (basis) {
    case Basis::Area:
        return QStringLiteral("按面积");
    case Basis::Equal:
        return QStringLiteral("按户平均");
    case Basis::Shares:
        return QStringLiteral("按份额");
    }
    return {};
}

QVector<qint64> divide(qint64 total, const QVector<qint64>& weights)
{
    // Sums and products are taken in __int128, so total × weight cannot overflow qint64.
    __int128 sum = 0;
    for (qint64 w : weights) {
        if (w < 0)
            return {};
        sum += w;
    }
    if (sum <= 0 || total < 0)
        return {};
    QVector<qint64> shares(weights.size());
    QVector<__int128> remainders(weights.size());
    qint64 given = 0;
    for (int i = 0; i < weights.size(); ++i) {
        // For total 100 and weights 1, 1, 1: sum is 3, each exact part is 100, so each share is 33
        // with remainder 1. That gives 99, and the one fen left goes to index 0.
        const __int128 exact = __int128(total) * weights[i];
        shares[i] = qint64(exact / sum);
        remainders[i] = exact % sum;
        given += shares[i];
    }
    // Fewer fen are left over than there are shares: each of the largest remainders takes one.
    QVector<int> order(weights.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps equal remainders in input order, so the earlier share wins a tie.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return remainders[a] > remainders[b]; });
    // Each remainder is below sum, so fewer fen are left than there are shares, and k stays inside
    // order.
    for (qint64 left = total - given, k = 0; left > 0; --left, ++k)
        ++shares[order[int(k)]];
    return shares;
}

QString grouped(const QString& plain, int decimals)
{
    QString text = plain;
    // The sign is taken off before grouping and put back at the end: "-1240" becomes "-1,240".
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    const qsizetype point = text.indexOf(u'.');
    QString whole = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // Only pads the fraction; a fraction longer than `decimals` is kept whole.
    while (fraction.size() < decimals)
        fraction += u'0';
    // Commas go in from the right: "1234567" becomes "1234,567", then "1,234,567". The loop stops
    // before a leading comma.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole
        + (fraction.isEmpty() ? QString() : QStringLiteral(".") + fraction);
}

QString text(const Description& d)
{
    // An area keeps its point, so that 4410 square metres read as a measure, not a count.
    const int decimals = d.basis == Basis::Area ? 1 : 0;
    return QStringLiteral("%1: %2 %3 %4 %5 × %6 元,%7 %8/%9 分摊,%10 元")
        .arg(d.item, d.meter, d.place, grouped(d.used), d.unit, d.price, basisText(d.basis),
            grouped(d.share, decimals), grouped(d.shareTotal, decimals))
        .arg(Numbers::money(d.amount));
}

QHash<qint64, QString> descriptions(Connection& connection)
{
    QHash<qint64, QString> out;
    const auto rows = connection.openCursor(
        QStringLiteral(
            "SELECT c.AccountID, s.\"科目\", p.MeterName, p.Place, p.Used, p.Unit, p.Price, p.Basis, "
            "c.Basis, p.BasisTotal, c.Amount FROM tblSharedCharge c JOIN tblSharedSplit p ON p.ID = "
            "c.SplitID JOIN tblAccount a ON a.ID = c.AccountID LEFT JOIN tblSubject s ON s.ID = "
            "a.SubjectID"),
        {});
    while (rows->next()) {
        Description d;
        d.item = Lookup::text(rows->value(1)).trimmed();
        d.meter = Lookup::text(rows->value(2));
        d.place = Lookup::text(rows->value(3));
        d.used = Lookup::text(rows->value(4));
        d.unit = Lookup::text(rows->value(5));
        d.price = Lookup::text(rows->value(6));
        d.basis = basisOf(Lookup::text(rows->value(7)));
        d.share = Lookup::text(rows->value(8));
        d.shareTotal = Lookup::text(rows->value(9));
        // The amount is kept in fen and formatted by Numbers::money inside text().
        d.amount = rows->value(10).toLongLong();
        out.insert(rows->value(0).toLongLong(), text(d));
    }
    return out;
}

} // namespace SharedCharges
