#include "frmMember.h"

#include "GridTyping.h"
#include "ResidentHeadings.h"

#include <DatePicker.h>
#include <EnterMovesOn.h>
#include <ErrorReport.h>
#include <GridBinding.h>
#include <LayoutRules.h>
#include <LoginState.h>
#include <Numbers.h>
#include <RecordsetModel.h>
#include <ResidentPlace.h>
#include <ResidentRules.h>
#include <Seams.h>
#include <SpreadsheetExport.h>
#include <Twips.h>
#include <UsrText.h>
#include <clsCurrentDb.h>
#include <modFunction.h>
#include <usrBar.h>

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableView>

namespace {

// The window as designed, in twips: two frames side by side, four rows of fields in each.
const int kRowTop[] = {330, 780, 1230, 1680};
const int kRowHeight = 360;
const int kFrameTop = 60;
const int kFrameHeight = 2220;
const int kBasicLeft = 120;
const int kBasicWidth = 6480;
const int kOtherLeft = 6720;
const int kOtherWidth = 4680;
const int kLabelLeft = 180;
const int kLabelWidth = 900;
const int kFieldLeft = 1080;
const int kSecondLabelLeft = 3300;
const int kSecondFieldLeft = 4200;
const int kToolbarTop = 2400;
const int kPrintWidth = 1260;
const int kButtonHeight = 300;

const char* const kAllResidents = "Select * From tblMember ORDER BY ID";

} // namespace

frmMember::frmMember(QWidget* parent)
    : ChildForm(parent)
    , m_basic(new QGroupBox(QStringLiteral("基本信息"), this))
    , m_other(new QGroupBox(QStringLiteral("其  它"), this))
{
    setObjectName(QStringLiteral("frmMember"));
    setWindowTitle(QStringLiteral("住户信息录入"));
    m_basic->setObjectName(QStringLiteral("Frame1"));
    m_other->setObjectName(QStringLiteral("Frame2"));
    m_basic->setGeometry(Twips::toPixelsX(kBasicLeft, this), Twips::toPixelsY(kFrameTop, this),
        Twips::toPixelsX(kBasicWidth, this), Twips::toPixelsY(kFrameHeight, this));
    m_other->setGeometry(Twips::toPixelsX(kOtherLeft, this), Twips::toPixelsY(kFrameTop, this),
        Twips::toPixelsX(kOtherWidth, this), Twips::toPixelsY(kFrameHeight, this));
    buildBasicFrame();
    buildOtherFrame();

    usrBar1 = new usrBar(this);
    usrBar1->setObjectName(QStringLiteral("usrBar1"));
    usrBar1->move(Twips::toPixelsX(kBasicLeft, this), Twips::toPixelsY(kToolbarTop, this));

    m_print = new QPushButton(QStringLiteral("打印明细"), this);
    m_print->setObjectName(QStringLiteral("IsBPrint"));
    m_print->setGeometry(Twips::toPixelsX(kOtherLeft, this), Twips::toPixelsY(kToolbarTop, this),
        Twips::toPixelsX(kPrintWidth, this), Twips::toPixelsY(kButtonHeight, this));

    dg = new QTableView(this);
    dg->setObjectName(QStringLiteral("dg"));
    dg->setAccessibleName(QStringLiteral("住户列表"));
    dg->setSelectionBehavior(QAbstractItemView::SelectRows);
    dg->setSelectionMode(QAbstractItemView::SingleSelection);
    dg->setAlternatingRowColors(true);
    dg->verticalHeader()->setDefaultSectionSize(Twips::toPixelsY(330, this));
    dg->move(Twips::toPixelsX(kBasicLeft, this), 0);
    GridTyping::discardTyping(dg);
    m_model = new RecordsetModel(this);
    ResidentHeadings::apply(m_model);

    // Enter moves on from every field to the next, as it does in the text fields, down to 备注
    // and on to the toolbar.
    for (QWidget* field :
        std::initializer_list<QWidget*> {usrCombo4, ComCategory, comSubCategory, DTPicker1, DTPicker2})
        EnterMovesOn::install(field);

    connect(usrBar1, &usrBar::AddNew, this, &frmMember::AddNew);
    connect(usrBar1, &usrBar::Cancel, this, &frmMember::Cancel);
    connect(usrBar1, &usrBar::FDelData, this, &frmMember::FDelData);
    connect(usrBar1, &usrBar::Edit, this, &frmMember::Edit);
    connect(usrBar1, &usrBar::Save, this, &frmMember::Save);
    connect(m_print, &QPushButton::clicked, this, &frmMember::printDetails);
    connect(ComCategory, &QComboBox::editTextChanged, this, &frmMember::buildingChanged);

    // The narrowest window still shows one frame whole; the frames then stand one above the other.
    setMinimumSize(Twips::toPixelsX(kBasicLeft + kBasicWidth + kBasicLeft, this),
        Twips::toPixelsY(kToolbarTop + kFrameTop + kRowTop[2] + kRowHeight + 180 + 305 + 1000, this));
}

frmMember::~frmMember() = default;

QLabel* frmMember::addLabel(QWidget* parent, const QString& text, int leftTwips, int topTwips)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(Twips::toPixelsX(leftTwips, this), Twips::toPixelsY(topTwips, this),
        Twips::toPixelsX(kLabelWidth, this), Twips::toPixelsY(kRowHeight, this));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

UsrText* frmMember::addField(QWidget* parent, const char* name, const QString& label, int leftTwips,
    int topTwips, int widthTwips, bool digitsOnly)
{
    QLabel* caption = addLabel(parent, label, leftTwips - (kFieldLeft - kLabelLeft), topTwips);
    auto* field = new UsrText(parent);
    field->setObjectName(QLatin1String(name));
    field->setText(QString());
    field->setIsNumber(digitsOnly);
    field->setGeometry(Twips::toPixelsX(leftTwips, this), Twips::toPixelsY(topTwips, this),
        Twips::toPixelsX(widthTwips, this), Twips::toPixelsY(kRowHeight, this));
    modFunction::SetTag(field, QStringLiteral("1"));
    caption->setBuddy(field);
    return field;
}

void frmMember::buildBasicFrame()
{
    const int firstWidth = kSecondLabelLeft - kFieldLeft - 240;
    const int secondWidth = kBasicWidth - kSecondFieldLeft - 180;
    const auto combo = [this](const char* name, const QString& label, int left, int top, int width) {
        QLabel* caption = addLabel(m_basic, label, left - (kFieldLeft - kLabelLeft), top);
        auto* box = new QComboBox(m_basic);
        box->setObjectName(QLatin1String(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setGeometry(Twips::toPixelsX(left, this), Twips::toPixelsY(top, this),
            Twips::toPixelsX(width, this), Twips::toPixelsY(kRowHeight, this));
        caption->setBuddy(box);
        return box;
    };

    UsrText1
        = addField(m_basic, "UsrText1", QStringLiteral("业主编号"), kFieldLeft, kRowTop[0], firstWidth, true);
    UsrText5 = addField(
        m_basic, "UsrText5", QStringLiteral("姓  名"), kSecondFieldLeft, kRowTop[0], secondWidth, false);
    usrCombo4 = combo("usrCombo4", QStringLiteral("性  别"), kFieldLeft, kRowTop[1], firstWidth);
    usrCombo4->addItems({QStringLiteral("男"), QStringLiteral("女")});
    usrCombo4->setEditText(QStringLiteral("男"));
    UsrText2 = addField(
        m_basic, "UsrText2", QStringLiteral("年 龄"), kSecondFieldLeft, kRowTop[1], secondWidth, true);
    UsrText7
        = addField(m_basic, "UsrText7", QStringLiteral("民  族"), kFieldLeft, kRowTop[2], firstWidth, false);
    UsrText3 = addField(
        m_basic, "UsrText3", QStringLiteral("联系电话"), kSecondFieldLeft, kRowTop[2], secondWidth, true);
    ComCategory = combo("ComCategory", QStringLiteral("所在楼号"), kFieldLeft, kRowTop[3], firstWidth);
    comSubCategory
        = combo("comSubCategory", QStringLiteral("房间编号"), kSecondFieldLeft, kRowTop[3], secondWidth);
}

void frmMember::buildOtherFrame()
{
    const int width = kOtherWidth - kFieldLeft - 180;
    const auto picker = [this, width](const char* name, const QString& label, int top) {
        QLabel* caption = addLabel(m_other, label, kLabelLeft, top);
        auto* date = new DatePicker(m_other);
        date->setObjectName(QLatin1String(name));
        date->setAccessibleName(label);
        date->setGeometry(Twips::toPixelsX(kFieldLeft, this), Twips::toPixelsY(top, this),
            Twips::toPixelsX(width, this), Twips::toPixelsY(kRowHeight, this));
        caption->setBuddy(date);
        return date;
    };
    DTPicker1 = picker("DTPicker1", QStringLiteral("入住日期"), kRowTop[0]);
    DTPicker2 = picker("DTPicker2", QStringLiteral("迁出日期"), kRowTop[1]);
    UsrText4 = addField(m_other, "UsrText4", QStringLiteral("备注"), kFieldLeft, kRowTop[2], width, false);
}

bool frmMember::Form_Load()
{
    // The owner the search handed over is taken once: the next opening shows everyone again.
    const QString owner = LoginState::SelectedOwnerNumber;
    LoginState::SelectedOwnerNumber.clear();
    m_rs = owner.isEmpty() ? modFunction::Db().OpenRecordset(QLatin1String(kAllResidents))
                           : modFunction::Db().OpenRecordset(
                               QStringLiteral("Select * From tblMember Where 编号 = ? ORDER BY ID"), {owner});
    GridBinding::bind(dg, m_model, m_rs);
    // Dates and headings whole, as wide as what the first screens of rows need.
    dg->resizeColumnsToContents();
    if (!m_gridConnected) {
        // After the binding's own connection, so that the set is on the new row when the fields read it.
        connect(dg->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
            if (!m_keepFields)
                ErrorReport::guard(this, QStringLiteral("显示住户信息"), [this] { LoadData(); });
        });
        m_gridConnected = true;
    }
    modFunction::StampFormCaptions();
    return true;
}

void frmMember::Form_Activate()
{
    ErrorReport::guard(this, QStringLiteral("显示住户信息"), [this] {
        if (usrBar1->state() == usrBar::State::Browsing) {
            modFunction::FillCategoryCombo(ComCategory);
            LoadData();
            return;
        }
        // During an add or an edit the entry stays as typed: only the list of buildings is brought
        // up to date, and the building and room chosen are kept.
        const QString building = ComCategory->currentText();
        const QString room = comSubCategory->currentText();
        modFunction::FillCategoryCombo(ComCategory);
        showBuilding(building);
        comSubCategory->setEditText(room);
    });
}

void frmMember::LoadData()
{
    if (usrBar1->state() == usrBar::State::Adding)
        return;
    if (!m_rs || m_rs->State() == Recordset::Closed || !m_rs->hasCurrent())
        return;
    const auto text
        = [this](const char* field) { return modFunction::ValueText(m_rs->value(QString::fromUtf8(field))); };
    UsrText1->setText(text("编号"));
    UsrText5->setText(text("名字"));
    usrCombo4->setEditText(text("性别"));
    UsrText2->setText(text("年龄"));
    UsrText3->setText(text("联系电话"));
    UsrText4->setText(text("备注"));
    UsrText7->setText(text("民族"));
    DTPicker1->setValue(m_rs->value(QStringLiteral("入住日期")));
    DTPicker2->setValue(m_rs->value(QStringLiteral("迁出日期")));

    const ResidentPlace::Place place
        = ResidentPlace::of(modFunction::Db(), m_rs->value(QStringLiteral("SubCategoryID")));
    if (!place.roomFound) {
        comSubCategory->setEditText(QString());
        return;
    }
    showBuilding(place.building);
    comSubCategory->setEditText(place.room);
}

// Shows the building and the list of its rooms, whether or not the text changed.
void frmMember::showBuilding(const QString& building)
{
    {
        const QSignalBlocker block(ComCategory);
        ComCategory->setEditText(building);
    }
    buildingChanged(building);
}

void frmMember::buildingChanged(const QString& building)
{
    comSubCategory->clear();
    comSubCategory->setEditText(QString());
    ErrorReport::guard(this, QStringLiteral("读取房间列表"), [&] {
        const QStringList rooms = ResidentPlace::roomNames(
            modFunction::Db(), ResidentPlace::buildingId(modFunction::Db(), building));
        if (rooms.isEmpty())
            return;
        const QSignalBlocker block(comSubCategory);
        comSubCategory->addItems(rooms);
        comSubCategory->setCurrentIndex(-1);
        comSubCategory->setEditText(QString());
    });
}

void frmMember::AddNew()
{
    for (UsrText* field : {UsrText1, UsrText5, UsrText2, UsrText3, UsrText7, UsrText4})
        field->setText(QString());
    usrCombo4->setEditText(QString());
    // A new resident has moved in now and has not moved out.
    DTPicker1->setValue(Seams::clock().now());
    DTPicker2->clear();
    showBuilding(QString());
}

void frmMember::Cancel()
{
    dg->setEnabled(true);
}

void frmMember::FDelData()
{
    ErrorReport::guard(this, QStringLiteral("删除住户"), [this] {
        if (!m_rs || m_rs->State() == Recordset::Closed || !m_rs->hasCurrent()) {
            modFunction::ShowMessage(QStringLiteral("请先在列表中选择要删除的住户。"), 64, this);
            return;
        }
        const QString name = modFunction::ValueText(m_rs->value(QStringLiteral("名字")));
        if (!usrBar1->DelInfo(QStringLiteral("名称:") + name))
            return;
        m_rs->Delete();
    });
}

void frmMember::Edit()
{
    m_rememberedNumber = UsrText1->text();
    m_editRow = m_rs && m_rs->hasCurrent() ? m_rs->position() : -1;
    dg->setEnabled(false);
}

void frmMember::Save()
{
    // A save counts as done only once the row is written.
    usrBar1->SaveStatic(false);
    const usrBar::State state = usrBar1->state();
    ErrorReport::guard(this, QStringLiteral("保存住户信息"), [&] {
        if (!modFunction::CheckRequiredFields(
                this, {UsrText1, UsrText5, UsrText2, UsrText7, UsrText3, UsrText4}))
            return;
        // The age is a whole number as typed, or the clerk is told which field to correct.
        const Numbers::Field ageField = Numbers::Field::whole(QStringLiteral("年龄"), QStringLiteral("35"));
        const Numbers::Read age = Numbers::read(UsrText2->text(), ageField);
        if (!age.ok()) {
            modFunction::ShowMessage(Numbers::refusalText(ageField, age.refusal), 64, this);
            UsrText2->focusField();
            return;
        }
        SaveCheck outcome = SaveCheck::Write;
        try {
            outcome = writeRecord(state);
        } catch (const DbError& e) {
            if (e.kind() != DbError::Conflict && e.kind() != DbError::RowGone)
                throw;
            showCurrentResident();
            return;
        }
        switch (outcome) {
        case SaveCheck::NumberTaken:
            modFunction::ShowMessage(QStringLiteral("库中已经存在 ") + UsrText1->text()
                    + QStringLiteral(" 编号的信息! 无法保存..."),
                64, this);
            UsrText1->focusField();
            return;
        case SaveCheck::NothingChosen:
            modFunction::ShowMessage(
                QStringLiteral("没有选中要编辑的住户,无法保存。请按“取消”,在列表中选中住户后再编辑。"), 64,
                this);
            return;
        case SaveCheck::Write:
            break;
        }
        usrBar1->SaveStatic(true);
        dg->setEnabled(true);
        // The fields show the row as the table now holds it, another workstation's change to
        // other columns included, so that the next edit starts from what is stored.
        if (state == usrBar::State::Editing)
            LoadData();
    });
}

// After a save refused because another workstation changed or deleted the resident since the grid
// read it: their values stay, and the window shows them instead of what was typed.
void frmMember::showCurrentResident()
{
    const bool present = m_rs->Resync();
    if (present) {
        LoadData();
        modFunction::ShowMessage(
            QStringLiteral("保存住户信息失败:这条记录在您读取之后已被其他工作站修改,"
                           "您的修改没有保存。现在显示的是它最新的内容,请核对后重新修改。"),
            64, this);
        return;
    }
    // Nothing is left to edit: the edit ends.
    modFunction::ShowMessage(
        QStringLiteral("保存住户信息失败:这位住户已被其他工作站删除,您的修改没有保存。"), 64, this);
    usrBar1->SaveStatic(true);
    dg->setEnabled(true);
}

// Checks the number and writes the row in one transaction, so that two workstations cannot both
// take a free number; the transaction has ended (committed or rolled back) before any message.
frmMember::SaveCheck frmMember::writeRecord(usrBar::State state)
{
    const bool adding = state == usrBar::State::Adding;
    if (!adding) {
        // The resident being edited, even if an export has moved the set since.
        if (!m_rs || m_editRow < 0 || m_editRow >= m_rs->RecordCount())
            return SaveCheck::NothingChosen;
        if (m_rs->position() != m_editRow) {
            // Back on that row without showing it again: the fields hold what is to be saved.
            m_rs->setPosition(m_editRow);
            const QScopedValueRollback<bool> keep(m_keepFields, true);
            GridBinding::showCurrent(dg, m_model);
        }
    }

    const QString number = UsrText1->text();
    clsCurrentDb& db = modFunction::Db();
    clsCurrentDb::Transaction transaction(db);
    if ((adding || number != m_rememberedNumber) && ResidentRules::numberTaken(db, number))
        return SaveCheck::NumberTaken;

    const QVariant room
        = ResidentPlace::roomId(db, ComCategory->currentText(), comSubCategory->currentText());
    if (adding)
        m_rs->AddNew();
    m_rs->setValue(QStringLiteral("编号"), number);
    m_rs->setValue(QStringLiteral("名字"), UsrText5->text());
    m_rs->setValue(QStringLiteral("性别"), usrCombo4->currentText());
    const Numbers::Read age = Numbers::read(UsrText2->text(), Numbers::Field::whole({}, {}));
    m_rs->setValue(QStringLiteral("年龄"), age.ok() ? *age.value->scaled(0) : 0);
    m_rs->setValue(QStringLiteral("联系电话"), UsrText3->text());
    m_rs->setValue(QStringLiteral("备注"), UsrText4->text());
    m_rs->setValue(QStringLiteral("民族"), UsrText7->text());
    m_rs->setValue(QStringLiteral("入住日期"), DTPicker1->value());
    m_rs->setValue(QStringLiteral("迁出日期"), DTPicker2->value());
    if (!room.isNull())
        m_rs->setValue(QStringLiteral("SubCategoryID"), room);
    m_rs->Update();
    transaction.commit();
    return SaveCheck::Write;
}

void frmMember::printDetails()
{
    modFunction::ExportRecordsetToExcel(m_rs, this, QStringLiteral("住户信息"));
    // The export leaves the set after its last resident: the grid shows no current row either, so
    // that the next click on any row chooses it again.
    dg->clearSelection();
    dg->setCurrentIndex(QModelIndex());
}

void frmMember::resizeEvent(QResizeEvent* event)
{
    ChildForm::resizeEvent(event);
    // As designed, the frames stand side by side, the toolbar under the left one and "打印明细"
    // under the right one. A window too narrow for both puts the second frame under the first and
    // the toolbar and the button under it, so that no field is ever cut off.
    const bool sideBySide = width() >= Twips::toPixelsX(kOtherLeft + kOtherWidth + kBasicLeft, this);
    // Below the first, the second frame is only as high as its three rows need.
    const int otherHeight = sideBySide ? kFrameHeight : kRowTop[2] + kRowHeight + 180;
    const int below = sideBySide ? 0 : kFrameHeight + kFrameTop;
    const int shift = sideBySide ? 0 : below + otherHeight - kFrameHeight;
    m_other->setGeometry(Twips::toPixelsX(sideBySide ? kOtherLeft : kBasicLeft, this),
        Twips::toPixelsY(kFrameTop + below, this), Twips::toPixelsX(kOtherWidth, this),
        Twips::toPixelsY(otherHeight, this));
    usrBar1->move(Twips::toPixelsX(kBasicLeft, this), Twips::toPixelsY(kToolbarTop + shift, this));
    m_print->move(Twips::toPixelsX(sideBySide ? kOtherLeft : kBasicLeft + kBasicWidth - kPrintWidth, this),
        Twips::toPixelsY(kToolbarTop + shift, this));
    LayoutRules::placeBelowToolbar(dg, usrBar1, this, LayoutRules::RightEdge::AsDesigned);
}

#include "moc_frmMember.cpp"
