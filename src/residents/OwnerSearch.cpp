/*
 * Builds the owner search statements. The typed text is always bound as a parameter, never spliced
 * into the SQL. A mode's text that cannot be used gives no query.
 */
#include "OwnerSearch.h"

#include <SqlText.h>
#include <Numbers.h>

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
            {SqlText::likeContains(Numbers::normalized(typed))}};
    case ByName:
        // Names must match exactly, not as a part.
        return Query {QStringLiteral("Select * From tblMember Where 名字 = ?"), {typed}};
    case ByAge: {
        // A whole age is bound as an integer and any other number as a double, e.g. "30" binds 30
        // and "30.5" binds 30.5.
        const Numbers::Read number = Numbers::read(typed, Numbers::Field::decimal({}, {}));
        if (!number.ok())
            return std::nullopt;
        if (number.value->decimals() == 0)
            return Query {QStringLiteral("Select * From tblMember Where 年龄 = ?"), {*number.value->scaled(0)}};
        return Query {QStringLiteral("Select * From tblMember Where 年龄 = ?"), {number.value->toDouble()}};
    }
    }
    // Reached only for a value outside the enum.
    return std::nullopt;
}

} // namespace OwnerSearch
