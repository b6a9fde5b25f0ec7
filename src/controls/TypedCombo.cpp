/*
 * Builds a named, editable combo box whose typed text is never added to its list of items.
 */
#include "TypedCombo.h"

#include <QComboBox>

namespace TypedCombo {

QComboBox* make(const char* objectName, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(objectName));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Without a completer, typing is not filled in from matching items.
    combo->setCompleter(nullptr);
    return combo;
}

} // namespace TypedCombo
