#pragma once

class QLineEdit;

// A text box for a password: each character shows as "*", in every window that asks for one.
namespace PasswordBox {

void mask(QLineEdit* box);

} // namespace PasswordBox
