#pragma once

#include <QHash>
#include <QString>
#include <QVector>

class Connection;

// A household's share of a shared meter (公摊) as its bills and statements tell it, and the
// division of a month's total into shares to the fen. No widgets, no writing.
namespace SharedCharges {

// How a shared meter is split among the households.
enum class Basis { Area, Equal, Shares };
// As the database keeps it: "area", "equal", "shares"; Area for anything else.
Basis basisOf(const QString& stored);
QString storedBasis(Basis basis);
// "按面积", "按户平均", "按份额".
QString basisText(Basis basis);

// Shares of a total in fen in proportion to the weights (each 0 or more, their sum above 0):
// each share is its exact part rounded down to the fen, and the fen left over go one each to the
// shares with the largest remainders (the earlier one of two equal remainders), so that the
// shares add up to the total exactly. Nothing for weights that sum to nothing or a total below 0.
QVector<qint64> divide(qint64 total, const QVector<qint64>& weights);

// A number of plain decimal text with its whole part grouped by thousands: "1240" as "1,240";
// with at least `decimals` digits after the point ("4410" with 1 as "4,410.0").
QString grouped(const QString& plain, int decimals = 0);

// One household's charge of a split, as recorded.
struct Description
{
    QString item; // the charge item it is billed as: 公摊电费
    QString meter; // 公共照明
    QString place; // 1号楼, or 全小区
    QString used; // the use split, plain decimal: "1240"
    QString unit; // 度
    QString price; // plain decimal yuan a unit: "0.56"
    Basis basis = Basis::Area;
    QString share; // the household's basis, plain decimal: "73.5" (1 for equal)
    QString shareTotal; // the sum of the bases: "4410"
    qint64 amount = 0; // fen
};

// "公摊电费: 公共照明 1号楼 1,240 度 × 0.56 元,按面积 73.5/4,410.0 分摊,11.57 元".
QString text(const Description& d);

// The descriptions of every household charge that a split recorded, by the charge's ID; nothing
// when the estate has none. Database failures are thrown as DbError.
QHash<qint64, QString> descriptions(Connection& connection);

} // namespace SharedCharges
