#pragma once

#include <ChildForm.h>
#include <Recordset.h>
#include <usrBar.h>

class DatePicker;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;
class RecordsetModel;
class UsrText;

// The resident register, "住户信息录入": enters, changes and deletes the residents of the estate
// and puts each in a room of a building. It shows all residents, or only those with the owner
// number the owner search hands over. The grid serves to choose the resident the fields show;
// the toolbar runs the add, edit, save, cancel and delete cycle.
class frmMember : public ChildForm
{
    Q_OBJECT
public:
    explicit frmMember(QWidget* parent = nullptr);
    ~frmMember() override;

    bool Form_Load() override;
    void Form_Activate() override;

    // Shows the grid's current resident in the fields; nothing while adding, or without one.
    void LoadData();

    RecordsetPtr recordset() const { return m_rs; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildBasicFrame();
    void buildOtherFrame();
    QLabel* addLabel(QWidget* parent, const QString& text, int leftTwips, int topTwips);
    UsrText* addField(QWidget* parent, const char* name, const QString& label, int leftTwips, int topTwips,
        int widthTwips, bool digitsOnly);

    void buildingChanged(const QString& building);
    void showBuilding(const QString& building);

    void AddNew();
    void Cancel();
    void FDelData();
    void Edit();
    void Save();
    void printDetails();

    // What a save found before it wrote: a number already in use, or no resident to edit.
    enum class SaveCheck { Write, NumberTaken, NothingChosen };
    SaveCheck writeRecord(usrBar::State state);
    void showCurrentResident();

    QGroupBox* m_basic;
    QGroupBox* m_other;
    UsrText* UsrText1; // owner number
    UsrText* UsrText5; // name
    QComboBox* usrCombo4; // sex
    UsrText* UsrText2; // age
    UsrText* UsrText7; // ethnic group
    UsrText* UsrText3; // telephone
    QComboBox* ComCategory; // building
    QComboBox* comSubCategory; // room
    DatePicker* DTPicker1; // move-in date
    DatePicker* DTPicker2; // move-out date
    UsrText* UsrText4; // remark
    usrBar* usrBar1;
    QPushButton* m_print;
    QTableView* dg;
    RecordsetModel* m_model;

    RecordsetPtr m_rs;
    // The owner number when Edit was pressed, and the row being edited.
    QString m_rememberedNumber;
    int m_editRow = -1;
    bool m_gridConnected = false;
    // While the set goes back to the row being edited, the fields keep what was typed instead of
    // showing that row.
    bool m_keepFields = false;
};
