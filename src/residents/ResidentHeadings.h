#pragma once

class RecordsetModel;

// The headings of a grid of residents: every column is headed by its field's name, which is
// Chinese but for the two key columns. Those get Chinese headings of their own; the fields, and
// the names an export writes, stay as they are. (编号 is the owner number's own field.)
namespace ResidentHeadings {

void apply(RecordsetModel* model);

} // namespace ResidentHeadings
