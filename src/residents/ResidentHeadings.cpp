/*
 * Only the ID and SubCategoryID columns get headings other than their field names.
 */
#include "ResidentHeadings.h"

#include <RecordsetModel.h>

namespace ResidentHeadings {

void apply(RecordsetModel* model)
{
    model->setHeadings({{QStringLiteral("ID"), QStringLiteral("序号")},
        {QStringLiteral("SubCategoryID"), QStringLiteral("房间序号")}});
}

} // namespace ResidentHeadings
