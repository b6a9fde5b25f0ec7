/*
 * Turns sheet headings into comparable keys and gives each wanted field at most one column: first
 * by the field's listed headings, then by its word ending, leaving a field with two equal
 * candidates unassigned and naming it as ambiguous.
 */
#include "ColumnMatch.h"

#include <QRegularExpression>

namespace ColumnMatch {

QString normalized(const QString& heading)
{
    // The compatibility form comes first, so full-width letters, digits and marks become plain
    // ones before brackets and colons are looked for: "读数（吨）：" becomes "读数(吨):", then "读数".
    QString text = heading.normalized(QString::NormalizationForm_KC);
    static const QRegularExpression bracketed(QStringLiteral("\\([^()]*\\)|\\[[^\\[\\]]*\\]|【[^【】]*】"));
    text.remove(bracketed);
    QString out;
    out.reserve(text.size());
    // Every blank is dropped wherever it stands, and only ASCII letters are lowered.
    for (const QChar c : text) {
        if (!c.isSpace())
            out += c.unicode() < 128 ? c.toLower() : c;
    }
    while (out.endsWith(u':'))
        out.chop(1);
    return out;
}

QStringList headings(const Sheet& sheet)
{
    QStringList texts;
    if (sheet.rows.isEmpty())
        return texts;
    for (const SheetCell& cell : sheet.rows.first().cells)
        texts << cell.text.trimmed();
    return texts;
}

QVector<int> match(const QStringList& headings, const QList<ColumnField>& fields, QStringList* ambiguous)
{
    QStringList keys;
    for (const QString& h : headings)
        keys << normalized(h);
    QVector<int> found(fields.size(), -1);
    QVector<bool> taken(keys.size(), false);
    QVector<bool> decided(fields.size(), false);

    // First the headings as they stand, then those ending in a field's word; a column once taken
    // serves no other field.
    for (int pass = 0; pass < 2; ++pass) {
        QVector<QList<int>> candidates(fields.size());
        for (int f = 0; f < fields.size(); ++f) {
            // A field settled in the first pass, whether found or ambiguous, is not tried again by
            // its ending.
            if (decided[f])
                continue;
            QStringList wanted;
            if (pass == 0) {
                for (const QString& h : fields[f].headings)
                    wanted << normalized(h);
            }
            const QString ending = normalized(fields[f].ending);
            for (int c = 0; c < keys.size(); ++c) {
                // A column with a blank heading never matches, nor does one taken in an earlier
                // pass.
                if (taken[c] || keys[c].isEmpty())
                    continue;
                if (pass == 0 ? wanted.contains(keys[c]) : (!ending.isEmpty() && keys[c].endsWith(ending)))
                    candidates[f] << c;
            }
        }
        for (int f = 0; f < fields.size(); ++f) {
            if (candidates[f].size() == 1) {
                found[f] = candidates[f].first();
                decided[f] = true;
            } else if (candidates[f].size() > 1) {
                // Example: with the ending "读数" and the headings "水表读数" and "电表读数", both fit, so
                // the field stays -1 and is reported.
                decided[f] = true;
                if (ambiguous)
                    *ambiguous << fields[f].name;
            }
        }
        for (int f = 0; f < fields.size(); ++f) {
            if (found[f] >= 0)
                taken[found[f]] = true;
        }
    }
    return found;
}

QString cellText(const SheetCell& cell)
{
    return cell.text.normalized(QString::NormalizationForm_KC).trimmed();
}

} // namespace ColumnMatch
