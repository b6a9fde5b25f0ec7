#include "AccessCode.h"

#include "Payments.h"

#include <Connection.h>
#include <Cursor.h>
#include <DateText.h>
#include <PasswordHash.h>
#include <clsCurrentDb.h>

#include <QRandomGenerator>

namespace AccessCode {

const QString kAddressSetting = QStringLiteral("住户查询网址");
const QString kTelephoneSetting = QStringLiteral("联系电话");

namespace {

// No 0, O or Q, no 1, I or L, no 2 or Z, no 5 or S, no 8 or B, no G (taken for 6), no U or V: what
// is left cannot be read as another of its characters, in any font or on a telephone line.
const QString kAlphabet = QStringLiteral("ACDEFHJKMNPRTWXY34679");

void write(clsCurrentDb& db, qint64 member, const QString& hash, const QString& by, const QDateTime& now)
{
    const QString at = DateText::toText(now);
    if (db.ExeSql(QStringLiteral("UPDATE tblAccessCode SET CodeHash = ?, RenewedAt = ?, RenewedBy = ? WHERE "
                                 "MemberID = ?"),
            {hash, at, by, member})
        == 0) {
        db.ExeSql(
            QStringLiteral(
                "INSERT INTO tblAccessCode (MemberID, CodeHash, RenewedAt, RenewedBy) VALUES (?, ?, ?, ?)"),
            {member, hash, at, by});
    }
}

QString setting(clsCurrentDb& db, const QString& name)
{
    const QVariant value
        = db.firstValue(QStringLiteral("SELECT Value FROM tblSetting WHERE Name = ?"), {name});
    return value.isValid() && !value.isNull() ? value.toString().trimmed() : QString();
}

} // namespace

QString alphabet()
{
    return kAlphabet;
}

QString make()
{
    // The system's own source of randomness: a code must not be guessed from the ones before it.
    QRandomGenerator* random = QRandomGenerator::system();
    QString code;
    for (int i = 0; i < kLength; ++i) {
        if (i > 0 && i % 4 == 0)
            code += QLatin1Char('-');
        code += kAlphabet[int(random->bounded(quint32(kAlphabet.size())))];
    }
    return code;
}

QString normalized(const QString& typed)
{
    QString out;
    for (const QChar c : typed.normalized(QString::NormalizationForm_KC)) {
        if (c.isSpace() || c == QLatin1Char('-') || c == QChar(0x2010) || c == QChar(0x2014)
            || c == QChar(0x2015))
            continue;
        out += c.toUpper();
    }
    return out;
}

QString renew(clsCurrentDb& db, qint64 member, const QString& by, const QDateTime& now)
{
    const QString code = make();
    const QString hash = PasswordHash::hash(normalized(code));
    clsCurrentDb::Transaction transaction(db);
    write(db, member, hash, by, now);
    transaction.commit();
    return code;
}

std::optional<QHash<qint64, QString>> renewAll(clsCurrentDb& db, const QList<qint64>& members,
    const QString& by, const QDateTime& now, const std::function<bool(qint64)>& progress)
{
    // The hashes take their time; they are made before the write lock is taken, so that the other
    // workstations wait only for the writing.
    QHash<qint64, QString> codes;
    QHash<qint64, QString> hashes;
    qint64 done = 0;
    for (const qint64 member : members) {
        if (codes.contains(member))
            continue;
        const QString code = make();
        codes.insert(member, code);
        hashes.insert(member, PasswordHash::hash(normalized(code)));
        if (progress && !progress(++done))
            return std::nullopt;
    }
    clsCurrentDb::Transaction transaction(db);
    for (auto it = hashes.cbegin(); it != hashes.cend(); ++it)
        write(db, it.key(), it.value(), by, now);
    transaction.commit();
    return codes;
}

std::optional<Renewal> lastRenewal(clsCurrentDb& db, qint64 member)
{
    const auto q = db.connection().openCursor(
        QStringLiteral("SELECT RenewedAt, RenewedBy FROM tblAccessCode WHERE MemberID = ?"), {member});
    if (!q->next())
        return std::nullopt;
    return Renewal {DateText::fromText(q->value(0).toString()), q->value(1).toString()};
}

QVector<Holder> holders(clsCurrentDb& db, const QString& building, const QString& room)
{
    QVector<Holder> out;
    const QString b = building.trimmed();
    const QString r = room.trimmed();
    if (b.isEmpty() || r.isEmpty())
        return out;
    const auto q = db.connection().openCursor(
        QStringLiteral(
            "SELECT a.MemberID, a.CodeHash FROM tblAccessCode a JOIN tblMember m ON m.ID = a.MemberID "
            "JOIN tblSubCategory s ON s.ID = m.SubCategoryID JOIN tblCategory c ON c.ID = "
            "s.CategoryID WHERE c.CategoryName = ? AND s.SubCategoryName = ? ORDER BY a.MemberID"),
        {b, r});
    while (q->next())
        out << Holder {q->value(0).toLongLong(), q->value(1).toString()};
    return out;
}

std::optional<qint64> match(const QVector<Holder>& holders, const QString& typed)
{
    const QString code = normalized(typed);
    // A code of the wrong length or with other characters is checked all the same, against a hash
    // nobody has: it is refused in the time a wrong code takes.
    bool wellFormed = code.size() == kLength;
    for (const QChar c : code)
        wellFormed = wellFormed && kAlphabet.contains(c);
    if (holders.isEmpty() || !wellFormed) {
        PasswordHash::verify(PasswordHash::dummyHash(), code);
        return std::nullopt;
    }
    std::optional<qint64> found;
    for (const Holder& h : holders) {
        if (PasswordHash::verify(h.hash, code) && !found)
            found = h.member;
    }
    return found;
}

Office office(clsCurrentDb& db)
{
    return Office {Payments::estateName(db), setting(db, kAddressSetting), setting(db, kTelephoneSetting)};
}

} // namespace AccessCode
