#include "OwnerSearch.h"

#include <SqlText.h>

#include <cmath>

namespace OwnerSearch {

Query allResidents()
{
    return {QStringLiteral("Select * From tblMember"), {}};
}

std::optional<Query> queryFor(Mode mode, const QString& typed)
{
    switch (mode) {
    case ByNumber:
        return Query {QStringLiteral("Select * From tblMember Where 编号 LIKE ? ESCAPE '\\'"),
            {SqlText::likeContains(typed)}};
    case ByName:
        return Query {QStringLiteral("Select * From tblMember Where 名字 = ?"), {typed}};
    case ByAge: {
        const QString text = typed.trimmed();
        bool ok = false;
        const qlonglong whole = text.toLongLong(&ok);
        if (ok)
            return Query {QStringLiteral("Select * From tblMember Where 年龄 = ?"), {whole}};
        const double number = text.toDouble(&ok);
        if (ok && std::isfinite(number))
            return Query {QStringLiteral("Select * From tblMember Where 年龄 = ?"), {number}};
        return std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace OwnerSearch
