#include "PasswordBox.h"

#include <QLineEdit>

namespace PasswordBox {

void mask(QLineEdit* box)
{
    box->setEchoMode(QLineEdit::Password);
    // The desktop's own mask is a round dot; the program has always shown an asterisk (42).
    box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

} // namespace PasswordBox
