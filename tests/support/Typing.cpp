/*
 * Empties the field with a real Backspace key press, then delivers the text as a single
 * input-method commit event.
 */
#include "Typing.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    if (text.isEmpty())
        return;
    QInputMethodEvent typing;
    typing.setCommitString(text);
    QApplication::sendEvent(field, &typing);
}
