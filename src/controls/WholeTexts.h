#pragma once

#include <QObject>

// Every text field of the program holds whatever the clerk types or pastes into it. A line edit
// keeps only its first 32,767 characters unless told otherwise, and cuts a longer paste without a
// word: a remark pasted from a document would be saved cut short. Installed once on the
// application, this lets every line edit (the program's own fields, the edit boxes of editable
// combo boxes) hold the whole text; the database keeps it whole, and an export that must shorten
// it for a spreadsheet cell says so.
class WholeTexts : public QObject
{
    Q_OBJECT
public:
    // What a field holds at most: far beyond any text a clerk writes, within what the field can show.
    static constexpr int kMaxLength = 16 * 1024 * 1024;

    // Installs the one filter on the application; installing again changes nothing.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
