#include "OwnerSearch.h"

#include <SqlText.h>
#include <TypedNumber.h>

namespace OwnerSearch {

Query allResidents()
{
    return {QStringLiteral("Select * From tblMember"), {}};
}

std::optional<Query> queryFor(Mode mode, const QString& typed)
{
    switch (mode) {
    case ByNumber:
        // Owner numbers are digits: "１２" typed with a Chinese input method finds 12.
        return Query {QStringLiteral("Select * From tblMember Where 编号 LIKE ? ESCAPE '\\'"),
            {SqlText::likeContains(TypedNumber::normalized(typed))}};
    case ByName:
        return Query {QStringLiteral("Select * From tblMember Where 名字 = ?"), {typed}};
    case ByAge: {
        if (const std::optional<qlonglong> whole = TypedNumber::whole(typed))
            return Query {QStringLiteral("Select * From tblMember Where 年龄 = ?"), {*whole}};
        if (const std::optional<double> number = TypedNumber::decimal(typed))
            return Query {QStringLiteral("Select * From tblMember Where 年龄 = ?"), {*number}};
        return std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace OwnerSearch
