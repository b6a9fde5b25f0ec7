#pragma once

#include <QWidget>

class QPushButton;

// The record-edit toolbar every register window places once, as usrBar1: 新增, 编辑, 删除, 保存, 取消
// and 关闭. It keeps the window's editing state (0 browsing, 1 adding, 2 editing), switches its
// buttons to match, refuses deletion to users below level 1, asks the delete question, and raises
// one signal per button, always before it changes anything, so that a window's Save handler still
// sees 1 or 2. The window does the data work and tells the toolbar through SaveStatic whether its
// save succeeded.
class usrBar : public QWidget
{
    Q_OBJECT
public:
    // What the window is doing with its record.
    enum class State { Browsing = 0, Adding = 1, Editing = 2 };

    explicit usrBar(QWidget* parent = nullptr);

    // Asks whether the record named by `text` is to be deleted; true for an empty text without
    // asking, false only when the user answers No.
    bool DelInfo(const QString& text);
    // Whether the save the window is performing in its Save handler succeeded; kept until the
    // next call.
    void SaveStatic(bool saved);
    State state() const { return m_state; }
    // The state as the old toolbar numbered it: 0 browsing, 1 adding, 2 editing.
    int CurrentSate() const { return int(m_state); }
    // From now on 新增 only raises AddNew and disables itself.
    void AddNewEnable();

signals:
    void AddNew();
    void Cancel();
    void FDelData();
    void Edit();
    void Save();
    void CloseForm();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* addButton(const char* name, const QString& caption, int leftTwips);
    QSize toolbarSize() const;
    void browse();
    void addNewClicked();
    void editClicked();
    void deleteClicked();
    void saveClicked();
    void cancelClicked();
    void closeClicked();

    QPushButton* m_addNew;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_close;
    State m_state = State::Browsing;
    bool m_saved = false;
    bool m_addLocked = false;
};
