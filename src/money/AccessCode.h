#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class clsCurrentDb;

// The code with which a household reads its own bills on the residents' web page. A code is made
// at random from letters and digits that cannot be taken for one another (no 0 and O, no 1, I and
// L, ...), shown or printed once when it is made, and kept only as a hash, as passwords are: it
// cannot be printed again later, only replaced by a new one. Database failures are thrown as
// DbError.
namespace AccessCode {

// The characters a code is made of.
QString alphabet();
// How many of them a code has.
constexpr int kLength = 12;

// A new random code, written in groups of four for reading it out: "K7CX-MNP4-RW9T".
QString make();
// A code as typed, in the form that is hashed: letters in capitals, full-width forms as the plain
// ones, blanks and dashes left out.
QString normalized(const QString& typed);

// Gives the household a new code, which replaces the one before, and records who gave it and when.
// Returns the code as shown to whoever asked for it.
QString renew(clsCurrentDb& db, qint64 member, const QString& by, const QDateTime& now);
// The same for several households in one transaction: all of them get a new code, or (on a failure)
// none. Told after each household how many are done; returning false stops the work, and then no
// code is changed and nothing is returned.
std::optional<QHash<qint64, QString>> renewAll(clsCurrentDb& db, const QList<qint64>& members,
    const QString& by, const QDateTime& now, const std::function<bool(qint64 done)>& progress = {});

// When the household's code was last made and by whom; nothing when it never had one.
struct Renewal
{
    QDateTime at;
    QString by;
};
std::optional<Renewal> lastRenewal(clsCurrentDb& db, qint64 member);

// The households of a room that have a code, with the hash of each, for a sign-in to check a typed
// code against. Building and room compare as the office's lists do, ignoring letter case and
// outer blanks.
struct Holder
{
    qint64 member = 0;
    QString hash;
};
QVector<Holder> holders(clsCurrentDb& db, const QString& building, const QString& room);

// The household of a building and room whose code this is, checking the typed code against each
// holder's hash; nothing when none matches. Every call makes at least one check, so that a room
// without a code takes as long to refuse as a wrong code.
std::optional<qint64> match(const QVector<Holder>& holders, const QString& typed);

// The settings a page for residents names: the estate, the address of the residents' web page and
// the office's telephone (tblSetting rows 小区名称, 住户查询网址 and 联系电话).
struct Office
{
    QString estate;
    QString address; // empty when the office has not set one
    QString telephone; // likewise
};
Office office(clsCurrentDb& db);
// The names of those settings.
extern const QString kAddressSetting;
extern const QString kTelephoneSetting;

} // namespace AccessCode
