/*
 * Writes and reads sums kept in whole fen. figures and capital take the magnitude of a sum the
 * same overflow-free way. capital hands the whole yuan to wholeYuan and adds 角 and 分 itself, and
 * parse turns typed text back into fen.
 */
#include "MoneyText.h"

#include <QRegularExpression>

namespace MoneyText {

namespace {

const QChar kDigits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};
const QStringView kPlaces[] = {u"", u"拾", u"佰", u"仟"};
// Groups of four digits: ones, ten thousands, hundred millions, and ten thousand of those.
const QStringView kGroups[] = {u"", u"万", u"亿", u"万亿", u"亿亿"};

// Whole yuan in capital numerals, without the 元.
QString wholeYuan(quint64 yuan)
{
    QString out;
    bool written = false; // a digit other than zero is written
    bool zero = false; // zeros wait to be written as one 零 before the next digit
    // Walks five groups of four digits, from 10^16 down to the ones. A zero digit or an all-zero
    // group only marks a pending 零 once something has been written, so 10005 yuan gives 壹万零伍: 壹万
    // from the upper group, then the three zeros as one 零 before 伍.
    for (int group = 4; group >= 0; --group) {
        quint64 scale = 1;
        for (int i = 0; i < group * 4; ++i)
            scale *= 10;
        const int value = int(yuan / scale % 10000);
        if (value == 0) {
            zero = zero || written;
            continue;
        }
        for (int place = 3; place >= 0; --place) {
            int power = 1;
            for (int i = 0; i < place; ++i)
                power *= 10;
            const int digit = value / power % 10;
            if (digit == 0) {
                zero = zero || written;
                continue;
            }
            if (zero)
                out += kDigits[0];
            zero = false;
            out += kDigits[digit];
            out += kPlaces[place];
            written = true;
        }
        // A group's name is written only after a group holding a digit other than zero.
        out += kGroups[group];
    }
    return out;
}

} // namespace

QString figures(qint64 cents)
{
    const bool negative = cents < 0;
    // Negating cents + 1 and adding 1 back keeps the smallest qint64 from overflowing. For -5 this
    // gives 4, then 5.
    const quint64 magnitude = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(int(magnitude % 100), 2, 10, QLatin1Char('0'));
}

std::optional<qint64> parse(const QString& typed)
{
    static const QRegularExpression form(QStringLiteral("^(?:¥|￥)?\\s*([0-9]{1,13})(?:\\.([0-9]{0,2}))?$"));
    const QRegularExpressionMatch m = form.match(typed.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The fraction is padded on the right, so "12.5" gives "50" and 1250 fen, while "12." and "12"
    // give 1200. At most thirteen whole digits keep the product within qint64.
    QString fraction = m.captured(2);
    while (fraction.size() < 2)
        fraction += QLatin1Char('0');
    return m.captured(1).toLongLong() * 100 + fraction.toInt();
}

QString capital(qint64 cents)
{
    const bool negative = cents < 0;
    const quint64 magnitude = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
    const quint64 yuan = magnitude / 100;
    // 1680.32 gives 1680 yuan, 3 jiao and 2 fen.
    const int jiao = int(magnitude / 10 % 10);
    const int fen = int(magnitude % 10);
    QString out = negative ? QStringLiteral("负") : QString();
    if (yuan == 0 && jiao == 0 && fen == 0)
        return out + QStringLiteral("零元整");
    if (yuan > 0)
        out += wholeYuan(yuan) + u'元';
    if (jiao == 0 && fen == 0)
        return out + u'整';
    // 1680.32 is 壹仟陆佰捌拾元零叁角贰分 and 10.05 壹拾元零伍分: a zero before the 角 or the 分.
    if (yuan > 0 && (yuan % 10 == 0 || jiao == 0))
        out += kDigits[0];
    if (jiao > 0)
        out += kDigits[jiao] + QStringLiteral("角");
    if (fen > 0)
        out += kDigits[fen] + QStringLiteral("分");
    else
        out += u'整';
    return out;
}

} // namespace MoneyText
