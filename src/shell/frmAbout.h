#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box: title, version, what the program is for and the usual disclaimer, and a button
// that starts the desktop's system-information program.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // The program's name as the About box shows it.
    static QString applicationTitle();
    // "major.minor.revision" of this build.
    static QString versionText();

    // Starts the first system-information program found on the search path; false if there is none
    // or it could not be started.
    static bool startSystemInfo();

private:
    void showSystemInfo();

    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QLabel* lblDisclaimer;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;
};
