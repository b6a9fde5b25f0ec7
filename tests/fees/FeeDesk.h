#pragma once

#include <ChildForm.h>
#include <FakeSeams.h>
#include <TestDatabase.h>
#include <mdiFrm.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableView;
class frmRoom1;
class frmRoom2;

// Message boxes as FakeDialogs answers them, with one more thing a test may ask: something that
// happens elsewhere (another workstation writing) while the next question is on the screen.
class ActingDialogs : public FakeDialogs
{
public:
    int message(QWidget* parent, const QString& prompt, int code, const QString& title) override;
    std::function<void()> whileNextQuestionOpen;
};

// The main window with fee entry and fee query over a small estate, opened from the menu and
// driven as a clerk drives them. The estate: buildings 1号楼 (rooms 101 and 102, 102 empty),
// 2号楼 (rooms 101 and 201) and 3号楼 (no rooms); 住户甲 lives in 1号楼 101 (ID 1), 住户乙 in
// 2号楼 101 (ID 2), 住户丙 in 2号楼 201 (ID 3). Charge items: 水费 (ID 1, 2.5, 按读数), 卫生费
// (ID 2, 10, 固定收费), 物业费 (ID 3, 1.2, 按面积).
class FeeDesk
{
public:
    FeeDesk();
    ~FeeDesk();

    Fakes fakes {};
    ActingDialogs* dialogs = nullptr;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<mdiFrm> window;

    // The menu commands "费用数据录入" and "费用数据查询".
    frmRoom1* openEntry();
    frmRoom2* openQuery();

    // What a clerk does.
    static void click(QAbstractButton* button);
    static void tick(QCheckBox* box); // the space bar on the box
    // Empties the field and types the text (an input method's commit, for Chinese).
    static void type(QLineEdit* field, const QString& text);
    static void type(QComboBox* combo, const QString& text);
    // Picks an entry of the list with the arrow keys; false when the list has no such entry.
    static bool pick(QComboBox* combo, const QString& text);
    static QStringList items(const QComboBox* combo);

    // Fills the fee entry as a clerk would for one charge: building and room picked, the charge
    // item picked, the date set, the count (ticking the box when one is given) and the collector.
    static void fillEntry(frmRoom1* form, const QString& building, const QString& room, const QString& item,
        const QDate& date, const QString& count, const QString& collector);

    // A charge recorded by another workstation; returns its ID.
    qlonglong addCharge(int member, int subject, const QVariant& count, const QString& date,
        const QString& collector = QStringLiteral("老王"));
    // Every charge as "member/subject/count/date/collector", by ID.
    QStringList charges() const;

    // One column of the grid, top to bottom.
    static QStringList column(const QTableView* grid, const QString& heading);

    // The message boxes shown so far, emptied.
    QStringList takeMessages();
};
