#pragma once

#include <ChildForm.h>
#include <Recordset.h>

class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;
class RecordsetModel;
class UsrText;

// The owner search, "业主信息查找": lists the residents whose owner number contains the typed
// text, whose name is the typed text, or whose age is the typed number, and hands the owner
// chosen in its grid to the resident register. It writes nothing.
class frmFind : public ChildForm
{
    Q_OBJECT
public:
    explicit frmFind(QWidget* parent = nullptr);
    ~frmFind() override;

    bool Form_Load() override;

    // Lists the rows of the statement in the grid, replacing the rows shown before.
    void ListViewLoadData(const QString& statement, const QVariantList& params = {});

    RecordsetPtr recordset() const { return m_rs; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void findClicked();
    void allClicked();
    void rowChosen();
    void gridDoubleClicked();
    int searchMode() const;
    QString currentOwnerNumber(bool* found) const;

    QLabel* m_userLabel;
    UsrText* UsrText1;
    QPushButton* cmdFind;
    QRadioButton* OptOp[3];
    QPushButton* cmdAll;
    QLabel* m_hint;
    QTableView* dg;
    RecordsetModel* m_model;
    RecordsetPtr m_rs;
    bool m_binding = false;
};
