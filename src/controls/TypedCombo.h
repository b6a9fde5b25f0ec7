#pragma once

class QComboBox;
class QWidget;

namespace TypedCombo {

// A combo box whose text is typed or picked from its list and then looked up as it stands: never
// added to the list, never completed to another entry behind the clerk's back.
QComboBox* make(const char* objectName, QWidget* parent);

} // namespace TypedCombo
