#pragma once

#include <QLocale>

// Qt's own texts in Chinese, whatever the machine's language: the editing menu of every text
// field, the calendar of every date picker, the buttons and titles of standard dialogs. Debian
// ships them in qt6-translations-l10n. Dates, month and day names follow the Chinese locale too.
namespace ChineseTexts {

// The locale every widget uses: Chinese as written in mainland China.
QLocale locale();

// Loads Qt's Chinese translation into the application and makes the Chinese locale the default.
// Call once, after the application object and before the first window. Returns false when the
// translation file is missing; the program then still runs, with Qt's own texts in English.
bool install();

} // namespace ChineseTexts
