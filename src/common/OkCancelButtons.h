#pragma once

class QDialog;
class QDialogButtonBox;
class QPushButton;

// The 确定 / 取消 row of the program's own dialogs: 确定 the default, each button named as the tests
// and the old windows name them (IsBOK, IsBCancel), accepting or rejecting the dialog.
struct OkCancelButtons
{
    QDialogButtonBox* box;
    QPushButton* ok;
    QPushButton* cancel;

    static OkCancelButtons of(QDialog* dialog);
};
