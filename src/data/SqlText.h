#pragma once

#include <QString>

// Pieces of statement text. Only names fixed by the program's own code are ever put into SQL
// text this way; values are always bound.
namespace SqlText {

// A table or column name in double quotes, so that Chinese and mixed-case names are taken as
// they stand.
inline QString quotedIdentifier(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// A LIKE pattern that finds the typed text anywhere, every character of it taken literally: a
// typed "%" or "_" is a percent sign or an underscore. The statement names the escape character:
// "WHERE 编号 LIKE ? ESCAPE '\'".
inline QString likeContains(const QString& typed)
{
    QString escaped;
    escaped.reserve(typed.size() + 2);
    for (const QChar c : typed) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace SqlText
