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

} // namespace SqlText
