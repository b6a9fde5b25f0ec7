#pragma once

#include <QString>

class QLineEdit;

// What a clerk does in a text field: gives it the focus, empties it (select all, Backspace) and
// types the text. The text arrives as an input method's commit, as Chinese does from a real input
// method (QTest::keyClicks cannot type it); digits and letters arrive the same way.
void typeInto(QLineEdit* field, const QString& text);
