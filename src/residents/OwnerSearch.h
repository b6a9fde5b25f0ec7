#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

// The statements of the owner search: all residents, or those whose owner number contains the
// typed text, whose name equals it, or whose age equals it taken as a number. The typed text is
// always a bound value, and in the number search every character of it is taken literally.
namespace OwnerSearch {

// The index of the search window's option buttons.
enum Mode { ByNumber = 0, ByName = 1, ByAge = 2 };

struct Query
{
    QString statement;
    QVariantList params;
};

Query allResidents();
// No query when the text cannot be searched for in the mode: an age that is not a number.
std::optional<Query> queryFor(Mode mode, const QString& typed);

} // namespace OwnerSearch
