/*
 * Runs the payment desk for one household at a time. A household is found by building and room, or
 * by owner number or name, and memberChanged sets m_memberId, which every read and action uses,
 * with 0 meaning none. showHousehold rebuilds all that is shown for the household from the
 * database: open charges with late fees for the chosen payment date, receipts, balance moves,
 * deposits and waivers. Each action calls it again after changing data. The amount field follows
 * the ticked charges until the user types in it, which m_amountTyped records; that flag also
 * decides whether closing the window asks to save.
 */
#include "frmPayment.h"

#include "AccessCode.h"
#include "BalanceDesk.h"
#include "Balances.h"
#include "ChargeLedger.h"
#include "FeeRules.h"
#include "HouseholdSearch.h"
#include "LateFees.h"
#include "MoneyGrid.h"
#include "NoticeDocuments.h"
#include "OpenChargesModel.h"
#include "Printing.h"
#include "ReceiptDocument.h"

#include <Numbers.h>

#include <ErrorReport.h>
#include <LayoutRules.h>
#include <LoginState.h>
#include <MenuCommands.h>
#include <RecordsetModel.h>
#include <Seams.h>
#include <Twips.h>
#include <TypedCombo.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Administrators take payments; ordinary users only look.
bool mayRecord()
{
    // Levels 1 and 2. Form_Load uses this to enable the fields, and takePayment checks it again,
    // since saveUnsavedWork reaches takePayment without the button.
    return LoginState::currentLevel() == 1 || LoginState::currentLevel() == 2;
}

// The 选择 column: the box sits in the middle of its cell, and a click anywhere in the cell ticks
// or clears it, not only a click on the box itself.
class TickDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the cell without its own check indicator, then draws the indicator alone, centred in
    // the cell. A cell with no check indicator gets only the plain drawing.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The feature flag and check state are taken before the indicator is cleared from opt,
        // because box is built from opt below.
        const bool checkable = opt.features & QStyleOptionViewItem::HasCheckIndicator;
        const Qt::CheckState state = opt.checkState;
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        if (!checkable)
            return;
        QStyleOptionViewItem box = opt;
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, opt.widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, opt.widget);
        // Centres the box on the cell. For a cell at 0,0 of 100 by 24 and a 13 by 13 indicator,
        // the centre is 49,11, so the box starts at 43,5.
        box.rect = QRect(opt.rect.center().x() - w / 2, opt.rect.center().y() - h / 2, w, h);
        // Any on, off or partial bits are cleared, and only on or off is set, so a partially
        // checked state is drawn as off.
        box.state = opt.state & ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
        box.state |= state == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, opt.widget);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override
    {
        // Returns false for cells that are disabled or cannot be ticked, so the delegate leaves
        // those events unhandled.
        if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // A left press inside the cell returns true, so the press is taken here. A press outside
        // the cell, or with another button, returns false.
        case QEvent::MouseButtonDblClick:
            // The release ticks; a double click is two ticks, not an edit.
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
                && option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
                return false;
            // Checked becomes Unchecked, and any other state becomes Checked. The result is
            // whether the model accepted the change.
            const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        default:
            // Keys and all other events get the base class's handling.
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        }
    }
};

} // namespace

frmPayment::frmPayment(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmPayment"));
    setWindowTitle(QStringLiteral("收费登记"));
    buildControls();

    connect(m_category, &QComboBox::currentTextChanged, this, &frmPayment::buildingChanged);
    connect(m_room, &QComboBox::currentTextChanged, this, &frmPayment::roomChanged);
    connect(m_findButton, &QPushButton::clicked, this, &frmPayment::findOwner);
    connect(m_find, &QLineEdit::returnPressed, this, &frmPayment::findOwner);
    connect(m_member, &QComboBox::currentIndexChanged, this, &frmPayment::memberChanged);
    connect(m_owedOnly, &QCheckBox::toggled, this, &frmPayment::showHousehold);
    connect(m_charges, &OpenChargesModel::tickedChanged, this, &frmPayment::tickedChanged);
    connect(m_pay, &QPushButton::clicked, this, &frmPayment::takePayment);
    connect(m_reprint, &QPushButton::clicked, this, &frmPayment::reprintReceipt);
    connect(m_void, &QPushButton::clicked, this, &frmPayment::voidReceipt);
    connect(m_accessCode, &QPushButton::clicked, this, &frmPayment::renewAccessCode);
    // textEdited fires only for the user's own edits, never for setText, so this flag marks
    // amounts typed by hand. textChanged, below, fires for both, so the total follows every
    // change.
    connect(m_amount, &QLineEdit::textEdited, this, [this] { m_amountTyped = true; });
    connect(m_amount, &QLineEdit::textChanged, this, &frmPayment::showTotal);
    connect(m_prepayOnly, &QCheckBox::toggled, this, &frmPayment::prepayOnlyToggled);
    connect(m_refund, &QPushButton::clicked, this, &frmPayment::refundBalance);
    connect(m_depositIn, &QPushButton::clicked, this, &frmPayment::receiveDeposit);
    connect(m_depositOut, &QPushButton::clicked, this, &frmPayment::closeDeposit);
    connect(m_waive, &QPushButton::clicked, this, [this] { waive(false); });
    connect(m_waiveFee, &QPushButton::clicked, this, [this] { waive(true); });
    // The late fees are what they come to on the day the money is taken: the charges are read again
    // for the day chosen, with the same charges ticked and an amount typed kept.
    connect(m_paidOn, &QDateEdit::dateChanged, this, [this] {
        // With no household there are no charges to read again.
        if (!m_memberId)
            return;
        // Taken before showHousehold, which reloads the charges model.
        const QList<qint64> ticked = m_charges->ticked();
        const bool typed = m_amountTyped;
        const QString amount = m_amount->text();
        showHousehold();
        // Ticks are restored by charge id, not by row. A charge that is no longer listed is simply
        // not ticked.
        for (int row = 0; row < m_charges->rowCount(); ++row) {
            if (ticked.contains(m_charges->chargeAt(row)->chargeId))
                m_charges->setData(m_charges->index(row, 0), Qt::Checked, Qt::CheckStateRole);
        }
        // The typed amount is put back after the ticks, so it overwrites whatever re-ticking put
        // in the field. The flag is set again because setText does not fire textEdited.
        if (typed) {
            m_amount->setText(amount);
            m_amountTyped = true;
            showTotal();
        }
    });
    // activated fires only on a user's choice, not on the setCurrentIndex in Form_Load, so showing
    // the stored count does not save it back.
    connect(m_receiptParts, &QComboBox::activated, this, &frmPayment::receiptPartsChosen);
}

frmPayment::~frmPayment() = default;

// The left column, 3600 twips wide, holds the household choice and the payment fields. On the
// right, a vertical splitter, at 3 to 2, divides the charges area from a tab widget holding
// receipts, balance moves, deposits and waivers.
void frmPayment::buildControls()
{
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("Frame1"));
    left->setFixedWidth(Twips::toPixelsX(3600, this));
    auto* form = new QFormLayout(left);
    // Each caption sits above its field, which fits the narrow fixed column.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    m_readOnly = new QLabel(QStringLiteral("只读:您的权限只能查看收费"), left);
    m_readOnly->setObjectName(QStringLiteral("lblReadOnly"));
    m_readOnly->setWordWrap(true);
    m_readOnly->setStyleSheet(QStringLiteral("color: #a04000; font-weight: bold;"));
    // Hidden until Form_Load finds that the user may not record.
    m_readOnly->hide();
    form->addRow(m_readOnly);
    auto addField = [&](const QString& caption, const char* labelName, QWidget* field) {
        QLabel* label = LayoutRules::caption(left, caption, labelName, field);
        form->addRow(label, field);
    };

    m_category = TypedCombo::make("comCategory", left);
    addField(QStringLiteral("楼号"), "lblCategory", m_category);
    m_room = TypedCombo::make("comSubCategory", left);
    addField(QStringLiteral("房间号"), "lblSubCategory", m_room);
    m_find = new QLineEdit(left);
    m_find->setObjectName(QStringLiteral("txtFind"));
    m_findButton = new QPushButton(QStringLiteral("查找"), left);
    m_findButton->setObjectName(QStringLiteral("IsBFind"));
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(m_find, 1);
    findRow->addWidget(m_findButton);
    QLabel* findLabel
        = LayoutRules::caption(left, QStringLiteral("或按业主编号/名字查找"), "lblFind", m_find);
    form->addRow(findLabel, findRow);
    m_member = new QComboBox(left);
    m_member->setObjectName(QStringLiteral("comMember"));
    addField(QStringLiteral("住户"), "lblMember", m_member);

    m_amount = new QLineEdit(left);
    m_amount->setObjectName(QStringLiteral("txtAmount"));
    addField(QStringLiteral("收款金额(元)"), "lblAmount", m_amount);
    m_prepayOnly = new QCheckBox(QStringLiteral("仅预存(不抵扣欠费)"), left);
    m_prepayOnly->setObjectName(QStringLiteral("chkPrepayOnly"));
    m_prepayOnly->setToolTip(QStringLiteral("收款金额全部存入这户的预存款,不抵扣现在的欠费"));
    form->addRow(m_prepayOnly);
    m_paidOn = new QDateEdit(left);
    m_paidOn->setObjectName(QStringLiteral("DTPicker1"));
    m_paidOn->setCalendarPopup(true);
    m_paidOn->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_paidOn->setDate(Seams::clock().now().date());
    addField(QStringLiteral("收款日期"), "lblPaidOn", m_paidOn);
    m_method = TypedCombo::make("comMethod", left);
    addField(QStringLiteral("付款方式"), "lblMethod", m_method);
    m_collector = new QLineEdit(left);
    m_collector->setObjectName(QStringLiteral("txtCollector"));
    // Filled with the logged-in user's name in Form_Load and never typed.
    m_collector->setReadOnly(true);
    addField(QStringLiteral("收款人"), "lblCollector", m_collector);
    m_note = new QLineEdit(left);
    m_note->setObjectName(QStringLiteral("txtNote"));
    addField(QStringLiteral("备注"), "lblNote", m_note);
    m_pay = new QPushButton(QStringLiteral("收款"), left);
    m_pay->setObjectName(QStringLiteral("IsBPay"));
    form->addRow(m_pay);

    m_household = new QLabel(this);
    m_household->setObjectName(QStringLiteral("lblHousehold"));
    m_owedOnly = new QCheckBox(QStringLiteral("只列出欠费的收费"), this);
    m_owedOnly->setObjectName(QStringLiteral("chkOwedOnly"));
    m_owedOnly->setChecked(true);
    m_chargeGrid = MoneyGrid::make("dgCharges", QStringLiteral("收费明细"), this);
    m_charges = new OpenChargesModel(this);
    m_chargeGrid->setModel(m_charges);
    // Only column 0, the tick column, uses the centred box and whole-cell click.
    m_chargeGrid->setItemDelegateForColumn(0, new TickDelegate(m_chargeGrid));
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("lblTotal"));
    m_total->setWordWrap(true);
    m_balance = new QLabel(this);
    m_balance->setObjectName(QStringLiteral("lblBalance"));
    m_refund = new QPushButton(QStringLiteral("退预存款"), this);
    m_refund->setObjectName(QStringLiteral("IsBRefund"));
    m_depositIn = new QPushButton(QStringLiteral("收押金"), this);
    m_depositIn->setObjectName(QStringLiteral("IsBDeposit"));
    m_depositOut = new QPushButton(QStringLiteral("退押金"), this);
    m_depositOut->setObjectName(QStringLiteral("IsBDepositRefund"));
    m_waive = new QPushButton(QStringLiteral("减免"), this);
    m_waive->setObjectName(QStringLiteral("IsBWaive"));
    m_waiveFee = new QPushButton(QStringLiteral("减免滞纳金"), this);
    m_waiveFee->setObjectName(QStringLiteral("IsBWaiveLateFee"));
    // One current row at most: waive acts on the charge in the current row.
    m_chargeGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_chargeGrid->setSelectionBehavior(QAbstractItemView::SelectRows);

    m_receiptGrid = MoneyGrid::make("dgReceipts", QStringLiteral("收据"), this);
    m_receiptModel = new RecordsetModel(this);
    m_reprint = new QPushButton(QStringLiteral("补打收据"), this);
    m_reprint->setObjectName(QStringLiteral("IsBReprint"));
    m_void = new QPushButton(QStringLiteral("作废"), this);
    m_void->setObjectName(QStringLiteral("IsBVoid"));
    m_accessCode = new QPushButton(QStringLiteral("重置查询码"), this);
    m_accessCode->setObjectName(QStringLiteral("IsBAccessCode"));
    m_accessCode->setToolTip(QStringLiteral(
        "为这户住户生成新的住户查询码(在手机上查看账单用),原来的查询码随即失效;只有超级管理员可以操作"));
    m_receiptParts = new QComboBox(this);
    m_receiptParts->setObjectName(QStringLiteral("comReceiptParts"));
    // The item data, 1 and 3, is the stored count of parts; Form_Load and receiptPartsChosen match
    // it with findData.
    m_receiptParts->addItem(QStringLiteral("一联"), 1);
    m_receiptParts->addItem(QStringLiteral("三联"), 3);
    m_receiptParts->setItemData(0, QStringLiteral("每张收据打印一联"), Qt::ToolTipRole);
    m_receiptParts->setItemData(1, QStringLiteral("一张纸上打印三联:存根、记账、交款人"), Qt::ToolTipRole);
    m_receiptParts->setToolTip(
        QStringLiteral("每张收据打印的联数(三联:存根、记账、交款人);只有超级管理员可以更改"));

    auto* chargesArea = new QWidget(this);
    chargesArea->setObjectName(QStringLiteral("chargesArea"));
    auto* chargesLayout = new QVBoxLayout(chargesArea);
    chargesLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(m_household, 1);
    top->addWidget(m_accessCode);
    top->addWidget(m_owedOnly);
    chargesLayout->addLayout(top);
    chargesLayout->addWidget(m_chargeGrid, 1);
    chargesLayout->addWidget(m_total);
    auto* balanceRow = new QHBoxLayout;
    balanceRow->addWidget(m_balance, 1);
    balanceRow->addWidget(m_refund);
    balanceRow->addWidget(m_depositIn);
    balanceRow->addWidget(m_depositOut);
    balanceRow->addWidget(m_waive);
    balanceRow->addWidget(m_waiveFee);
    chargesLayout->addLayout(balanceRow);
    auto* receiptsArea = new QWidget(this);
    receiptsArea->setObjectName(QStringLiteral("receiptsArea"));
    auto* receiptsLayout = new QVBoxLayout(receiptsArea);
    receiptsLayout->setContentsMargins(4, 4, 4, 4);
    auto* receiptButtons = new QHBoxLayout;
    receiptButtons->addStretch(1);
    receiptButtons->addWidget(
        LayoutRules::caption(receiptsArea, QStringLiteral("收据联数"), "lblReceiptParts", m_receiptParts));
    receiptButtons->addWidget(m_receiptParts);
    receiptButtons->addWidget(m_reprint);
    receiptButtons->addWidget(m_void);
    receiptsLayout->addLayout(receiptButtons);
    receiptsLayout->addWidget(m_receiptGrid, 1);
    // The receipts, the balance's moves and the deposits share the lower half, one at a time, so
    // that each list keeps room enough at 1280×800.
    m_moveGrid = MoneyGrid::make("dgBalanceMoves", QStringLiteral("预存款明细"), this);
    m_moveModel = new RecordsetModel(this);
    m_depositGrid = MoneyGrid::make("dgDeposits", QStringLiteral("押金"), this);
    m_depositModel = new RecordsetModel(this);
    m_records = new QTabWidget(this);
    m_records->setObjectName(QStringLiteral("tabRecords"));
    m_records->addTab(receiptsArea, QStringLiteral("收据"));
    m_records->addTab(m_moveGrid, QStringLiteral("预存款明细"));
    m_records->addTab(m_depositGrid, QStringLiteral("押金"));
    m_waiverGrid = MoneyGrid::make("dgWaivers", QStringLiteral("减免"), this);
    m_waiverModel = new RecordsetModel(this);
    m_records->addTab(m_waiverGrid, QStringLiteral("减免"));
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(chargesArea);
    splitter->addWidget(m_records);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto* outer = new QHBoxLayout(this);
    outer->addWidget(left);
    outer->addWidget(splitter, 1);
}

bool frmPayment::Form_Load()
{
    const bool loaded = ErrorReport::guard(this, QStringLiteral("打开收费登记"), [this] {
        {
            // Blocked so that filling the buildings does not run buildingChanged while loading.
            QSignalBlocker quiet(m_category);
            modFunction::FillCategoryCombo(m_category);
        }
        m_method->addItems(Payments::methods(modFunction::Db()));
        m_method->setCurrentIndex(0);
        const int parts = Payments::receiptParts(modFunction::Db());
        // A stored count that is neither 1 nor 3 makes findData return -1, which leaves no item
        // shown.
        m_receiptParts->setCurrentIndex(m_receiptParts->findData(parts));
    });
    // This and the enabling below run even when the reads above failed; the return value reflects
    // only those reads.
    m_collector->setText(LoginState::CurrentUserName);
    // An ordinary user looks up what a household owes and what it paid, and takes nothing; the
    // window says so rather than leaving the greyed fields unexplained.
    const bool records = mayRecord();
    for (QWidget* w : std::initializer_list<QWidget*> {m_amount, m_prepayOnly, m_paidOn, m_method,
             m_collector, m_note, m_pay, m_void, m_reprint, m_depositIn})
        w->setEnabled(records);
    m_readOnly->setVisible(!records);
    // Set after the loop, so voiding is narrowed from levels 1 and 2 to level 1 alone.
    m_void->setEnabled(LoginState::currentLevel() == 1);
    // Paying money back is a super administrator's: the others see the buttons greyed, and why.
    const bool super = LoginState::currentLevel() == 1;
    m_refund->setEnabled(super);
    m_refund->setToolTip(super ? QStringLiteral("把这户的预存款退还给住户,打印退款凭证")
                               : QStringLiteral("只有超级管理员可以退预存款"));
    m_depositOut->setEnabled(super);
    for (QPushButton* b : {m_waive, m_waiveFee}) {
        b->setEnabled(super);
        b->setToolTip(super ? QStringLiteral("减免所选收费的欠费或滞纳金的一部分或全部,须填写原因")
                            : QStringLiteral("只有超级管理员可以减免"));
    }
    m_depositOut->setToolTip(super ? QStringLiteral("退还这户的押金,没有退还的部分转为预存款")
                                   : QStringLiteral("只有超级管理员可以退押金"));
    m_depositIn->setToolTip(records ? QStringLiteral("收取押金(如装修押金),打印押金收据")
                                    : QStringLiteral("只有管理员可以收押金"));
    m_accessCode->setVisible(LoginState::currentLevel() == 1);
    m_receiptParts->setEnabled(LoginState::currentLevel() == 1);
    // Draws the household lists once before any household is chosen.
    showHousehold();
    return loaded;
}

void frmPayment::buildingChanged()
{
    // Blocked so that clearing and refilling the rooms does not run roomChanged. The room is left
    // blank, so the household shown stays until a room is chosen.
    QSignalBlocker quiet(m_room);
    m_room->clear();
    ErrorReport::guard(this, QStringLiteral("读取房间列表"), [this] {
        m_room->addItems(HouseholdSearch::rooms(modFunction::Db(), m_category->currentText()));
        m_room->setCurrentIndex(-1);
        m_room->setEditText(QString());
    });
}

// Lists the households in the building and room shown, and shows the first of them through
// showFound.
void frmPayment::roomChanged()
{
    ErrorReport::guard(this, QStringLiteral("读取住户"), [this] {
        showFound(
            HouseholdSearch::inRoom(modFunction::Db(), m_category->currentText(), m_room->currentText()));
    });
}

void frmPayment::findOwner()
{
    // A blank search is refused before any query. A search that finds nothing leaves the current
    // household as it is.
    if (m_find->text().trimmed().isEmpty()) {
        modFunction::ShowMessage(QStringLiteral("请输入业主编号或名字!"), 64, this);
        m_find->setFocus(Qt::OtherFocusReason);
        return;
    }
    ErrorReport::guard(this, QStringLiteral("查找业主"), [this] {
        const QList<HouseholdSearch::Found> found
            = HouseholdSearch::byOwner(modFunction::Db(), m_find->text());
        if (found.isEmpty()) {
            modFunction::ShowMessage(QStringLiteral("没有找到这个业主编号或名字的住户。"), 64, this);
            return;
        }
        showFound(found);
    });
}

void frmPayment::showFound(const QList<HouseholdSearch::Found>& found)
{
    {
        QSignalBlocker quiet(m_member);
        m_member->clear();
        // m_found stays parallel to the combo items by index; showHouseholdPlace reads it through
        // the combo's current index.
        m_found = found;
        for (const HouseholdSearch::Found& f : found)
            m_member->addItem(f.label(), f.member);
        // With signals blocked, memberChanged runs exactly once, explicitly, below. An empty list
        // leaves index -1, and so m_memberId 0.
        m_member->setCurrentIndex(found.isEmpty() ? -1 : 0);
    }
    memberChanged();
}

void frmPayment::memberChanged()
{
    // 0 when the combo has no current item; every read then shows an empty household.
    m_memberId = m_member->currentIndex() >= 0 ? m_member->currentData().toLongLong() : 0;
    m_household->setText(m_member->currentText());
    showHouseholdPlace();
    showHousehold();
}

void frmPayment::showHouseholdPlace()
{
    // Found by owner number or name, the household may live elsewhere than the building and room
    // shown before: the two fields follow the household shown (empty for one without a room).
    const int index = m_member->currentIndex();
    // Out of range when no household is chosen, in which case the building and room are left as
    // they are.
    if (index < 0 || index >= m_found.size())
        return;
    const HouseholdNames::Names& place = m_found[index].names;
    // Blocked so that setting the building and room does not run buildingChanged or roomChanged,
    // which would replace the household list being shown.
    const QSignalBlocker quietBuilding(m_category);
    const QSignalBlocker quietRoom(m_room);
    if (place.building != m_category->currentText()) {
        // findText gives -1 for a building that is not in the list; setEditText then shows its
        // name anyway.
        m_category->setCurrentIndex(m_category->findText(place.building, Qt::MatchExactly));
        m_category->setEditText(place.building);
        // The rooms are reloaded only when the building changes. An empty building leaves the room
        // list empty.
        m_room->clear();
        if (!place.building.isEmpty()) {
            ErrorReport::guard(this, QStringLiteral("读取房间列表"),
                [&] { m_room->addItems(HouseholdSearch::rooms(modFunction::Db(), place.building)); });
        }
    }
    m_room->setCurrentIndex(m_room->findText(place.room, Qt::MatchExactly));
    m_room->setEditText(place.room);
}

void frmPayment::showHousehold()
{
    ErrorReport::guard(this, QStringLiteral("读取住户的收费"), [this] {
        clsCurrentDb& db = modFunction::Db();
        QVector<ChargeDue> charges
            = m_memberId ? ChargeLedger::ofMember(db, m_memberId) : QVector<ChargeDue>();
        QHash<qint64, LateFees::Fee> fees
            = m_memberId ? LateFees::of(db, m_memberId, charges, m_paidOn->date()) : QHash<qint64, LateFees::Fee>();
        if (m_owedOnly->isChecked()) {
            QVector<ChargeDue> owed;
            for (const ChargeDue& c : charges) {
                // A charge stays listed while either the charge itself or its late fee is still
                // owed.
                if (c.owed() > 0 || fees.value(c.chargeId).owed() > 0)
                    owed << c;
            }
            charges = owed;
        }
        // Each charge's rule beside it: its late fee and how its amount is rounded.
        QHash<qint64, QString> rules;
        const FeeRules::Book book = FeeRules::load(db.connection());
        for (const ChargeDue& c : charges) {
            // The rule is looked up by item and the charge's own day. Its non-empty parts are
            // joined with a semicolon: both give "A;B", and rounding alone gives just "B". A
            // charge with no rule gets no entry.
            if (const FeeRules::Rule* rule = book.ruleFor(c.item, c.day)) {
                QStringList parts;
                for (const QString& part : {rule->lateFeeText(), rule->roundingText()}) {
                    if (!part.isEmpty())
                        parts << part;
                }
                rules.insert(c.chargeId, parts.join(QStringLiteral(";")));
            }
        }
        m_charges->setCharges(charges, std::move(fees), std::move(rules));
        m_chargeGrid->resizeColumnsToContents();

        // Kept as a member because chosenReceipt maps grid rows to it by index, so the grid rows
        // must follow this vector's order.
        m_receipts = m_memberId ? Payments::ofMember(db, m_memberId) : QVector<Payments::Receipt>();
        QVector<QVariantList> rows;
        for (const Payments::Receipt& r : m_receipts) {
            rows << QVariantList {r.number, r.paidOn.toString(QStringLiteral("yyyy-MM-dd")),
                MoneyGrid::money(r.amount), r.method, r.collector,
                r.voided ? QStringLiteral("已作废") : QString(), r.voided ? r.voidReason : QString(), r.note};
        }
        MoneyGrid::show(m_receiptGrid, m_receiptModel,
            Recordset::fromRows(
                {QStringLiteral("收据号"), QStringLiteral("收款日期"), QStringLiteral("金额"),
                    QStringLiteral("付款方式"), QStringLiteral("收款人"), QStringLiteral("状态"),
                    QStringLiteral("作废原因"), QStringLiteral("备注")},
                rows));
        // Makes the last receipt in list order the current one.
        if (!m_receipts.isEmpty())
            m_receiptGrid->selectRow(int(m_receipts.size()) - 1);

        // With no household, the balance is 0 and its summary text is left empty.
        const qint64 balance = m_memberId ? Balances::of(db.connection(), m_memberId) : 0;
        const QVector<Deposits::Deposit> deposits
            = m_memberId ? Deposits::ofMember(db, m_memberId) : QVector<Deposits::Deposit>();
        m_balance->setText(m_memberId ? BalanceDesk::summary(balance, deposits) : QString());
        MoneyGrid::show(m_moveGrid, m_moveModel,
            BalanceDesk::movesTable(
                m_memberId ? Balances::movesOf(db, m_memberId) : QVector<Balances::Move>()));
        MoneyGrid::show(m_depositGrid, m_depositModel, BalanceDesk::depositsTable(deposits));
        QVector<QVariantList> waived;
        for (const LateFees::Waiver& w : m_memberId ? LateFees::waiversOf(db, m_memberId) : QVector<LateFees::Waiver>()) {
            waived << QVariantList {w.on.toString(QStringLiteral("yyyy-MM-dd")), w.kindText(), w.item,
                ChargeLedger::monthKey(w.chargeDay), MoneyGrid::money(w.amount), w.reason, w.by};
        }
        MoneyGrid::show(m_waiverGrid, m_waiverModel,
            Recordset::fromRows({QStringLiteral("日期"), QStringLiteral("类别"), QStringLiteral("收费项目"),
                                    QStringLiteral("所属月份"), QStringLiteral("金额"), QStringLiteral("原因"),
                                    QStringLiteral("经办人")},
                waived));
    });
}

void frmPayment::waive(bool lateFee)
{
    // Checked again here, beside the button being disabled for other levels.
    if (LoginState::currentLevel() != 1) {
        modFunction::ShowMessage(QStringLiteral("只有超级管理员可以减免。"), 64, this);
        return;
    }
    // Stops when chargeAt finds no charge for the current row.
    const ChargeDue* chosen = m_charges->chargeAt(m_chargeGrid->currentIndex().row());
    if (!chosen) {
        modFunction::ShowMessage(QStringLiteral("请先在收费明细中选择一笔收费!"), 64, this);
        return;
    }
    // Copied, because showHousehold inside the guard below replaces the model's charges.
    const ChargeDue charge = *chosen;
    // Waiving a late fee takes the model's fee for the charge; waiving the charge takes what is
    // still owed on the charge itself.
    const qint64 owed = lateFee ? m_charges->lateFee(charge.chargeId) : charge.owed();
    const QString what = QStringLiteral("%1 %2%3").arg(charge.item, ChargeLedger::monthKey(charge.day),
        lateFee ? QStringLiteral(" 的滞纳金") : QString());
    if (owed <= 0) {
        modFunction::ShowMessage(QStringLiteral("%1没有可以减免的欠款。").arg(what), 64, this);
        return;
    }
    // The whole amount owed is offered. An input that trims to empty stops without a message.
    const QString typed = Seams::dialogs()
                              .input(this, QStringLiteral("%1尚欠 %2 元,减免多少元?").arg(what, Numbers::money(owed)),
                                  modFunction::AppTitle(), Numbers::money(owed))
                              .trimmed();
    if (typed.isEmpty())
        return;
    const Numbers::Field field = Numbers::Field::money(QStringLiteral("减免金额"));
    // Parsed by the same money rules as the payment amount; a refusal is explained in the field's
    // terms.
    const Numbers::Read read = Numbers::read(typed, field);
    if (!read.ok()) {
        modFunction::ShowMessage(Numbers::refusalText(field, read.refusal), 64, this);
        return;
    }
    const QString reason = Seams::dialogs()
                               .input(this, QStringLiteral("请输入减免%1的原因(例如空置房、经理批准):").arg(what),
                                   modFunction::AppTitle(), QString())
                               .trimmed();
    if (reason.isEmpty()) {
        modFunction::ShowMessage(QStringLiteral("没有填写减免原因,没有减免。"), 64, this);
        return;
    }
    ErrorReport::guard(this, QStringLiteral("减免"), [&] {
        const LateFees::Waiving outcome = LateFees::waive(modFunction::Db(), charge.chargeId,
            lateFee ? LateFees::Kind::LateFee : LateFees::Kind::Charge, read.value->cents().value_or(0), reason,
            m_paidOn->date(), Seams::clock().now());
        // Reloaded before the message, so the charges and the waiver list already show the result.
        showHousehold();
        modFunction::ShowMessage(outcome == LateFees::Waiving::Done ? QStringLiteral("已减免%1 %2 元。")
                                                                          .arg(what, Numbers::money(read.value->cents().value_or(0)))
                                                                    : LateFees::message(outcome),
            64, this);
    });
}

// Offers what the ticked charges owe. Once the amount is offered, the typed flag is cleared, so an
// amount typed before is given up when the ticks change.
void frmPayment::tickedChanged()
{
    const qint64 owed = m_charges->owedOfChoice();
    // A prepayment is typed: what is owed is no amount to offer for it.
    m_amount->setText(owed > 0 && !m_prepayOnly->isChecked() ? Numbers::money(owed) : QString());
    m_amountTyped = false;
    showTotal();
}

void frmPayment::prepayOnlyToggled(bool on)
{
    // A hand-typed amount is kept when the box is toggled. An offered amount is worked out again,
    // which blanks it when prepay-only is on.
    if (!m_amountTyped) {
        tickedChanged();
    } else {
        showTotal();
    }
    if (on)
        m_amount->setFocus(Qt::OtherFocusReason);
}

std::optional<qint64> frmPayment::typedAmount() const
{
    const Numbers::Read typed
        = Numbers::read(m_amount->text(), Numbers::Field::money(QStringLiteral("收款金额")));
    // nullopt when the text does not parse as money, and also when the parsed value gives no
    // cents.
    return typed.ok() ? typed.value->cents() : std::nullopt;
}

void frmPayment::showTotal()
{
    QString text = QStringLiteral("欠费合计:¥%1").arg(Numbers::money(m_charges->owedInAll()));
    qint64 lateFees = 0;
    // Late fees are summed over every listed charge, whether ticked or not.
    for (const ChargeDue& c : m_charges->charges())
        lateFees += m_charges->lateFee(c.chargeId);
    if (lateFees > 0)
        text += QStringLiteral("(含滞纳金 ¥%1)").arg(Numbers::money(lateFees));
    if (!m_charges->ticked().isEmpty()) {
        text += QStringLiteral("    已选 %1 项,欠费 ¥%2")
                    .arg(m_charges->ticked().size())
                    .arg(Numbers::money(m_charges->owedOfChoice()));
    }
    // Where the money goes is said before it is taken.
    const std::optional<qint64> amount = typedAmount();
    // Needs a household and a parsed amount above 0. For example, with 155.50 owed on the choice
    // and 200.00 typed, the note says 44.50 goes to the balance. An amount not above what is owed
    // adds no note.
    if (m_memberId != 0 && amount && *amount > 0) {
        const qint64 owed = m_charges->owedOfChoice();
        if (m_prepayOnly->isChecked())
            text += QStringLiteral("    本次收款 ¥%1 全部存入预存款").arg(Numbers::money(*amount));
        else if (*amount > owed)
            text += QStringLiteral("    本次收款 ¥%1,其中 %2 元存入预存款")
                        .arg(Numbers::money(*amount), Numbers::money(*amount - owed));
    }
    m_total->setText(text);
}

bool frmPayment::hasUnsavedWork() const
{
    // Only a hand-typed, non-blank amount for a chosen household, entered by someone who may
    // record, counts. An amount filled in from the ticks does not count.
    return mayRecord() && m_amountTyped && m_memberId != 0 && !m_amount->text().trimmed().isEmpty();
}

bool frmPayment::saveUnsavedWork()
{
    // Runs every check and question of takePayment; false when any of them stops the payment.
    return takePayment();
}

QString frmPayment::unsavedWorkQuestion() const
{
    return QStringLiteral("输入的收款金额 %1 元(%2)还没有收款。是否保存这笔收款?")
        .arg(m_amount->text().trimmed(), m_member->currentText());
}

void frmPayment::receiptPartsChosen()
{
    // Read before the level check.
    const int parts = m_receiptParts->currentData().toInt();
    if (LoginState::currentLevel() != 1) {
        modFunction::ShowMessage(MenuCommands::refusal(), 64, this);
        return;
    }
    const bool kept = ErrorReport::guard(
        this, QStringLiteral("保存收据联数"), [&] { Payments::setReceiptParts(modFunction::Db(), parts); });
    // After a failed save, the stored count is read again, so the combo shows what is really kept.
    if (!kept) {
        ErrorReport::guard(this, QStringLiteral("读取收据联数"), [&] {
            m_receiptParts->setCurrentIndex(
                m_receiptParts->findData(Payments::receiptParts(modFunction::Db())));
        });
    }
}

// Checks, in order: permission, a chosen household, an amount that parses, a way of paying, a
// confirmed date, and a confirmed overpayment. Then it records, resets the fields for the next
// household, reloads, and prints.
bool frmPayment::takePayment()
{
    if (!mayRecord()) {
        modFunction::ShowMessage(MenuCommands::refusal(), 64, this);
        return false;
    }
    if (m_memberId == 0) {
        modFunction::ShowMessage(QStringLiteral("请先选择住户!"), 64, this);
        m_category->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const Numbers::Field amountField = Numbers::Field::money(QStringLiteral("收款金额"));
    const Numbers::Read typed = Numbers::read(m_amount->text(), amountField);
    const std::optional<qint64> amount = typed.ok() ? typed.value->cents() : std::nullopt;
    if (!amount) {
        modFunction::ShowMessage(Numbers::refusalText(amountField, typed.refusal), 64, this);
        m_amount->setFocus(Qt::OtherFocusReason);
        m_amount->selectAll();
        return false;
    }
    if (m_method->currentText().trimmed().isEmpty()) {
        modFunction::ShowMessage(QStringLiteral("请选择或输入付款方式!"), 64, this);
        m_method->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const QDate today = Seams::clock().now().date();
    const QDate paidOn = m_paidOn->date();
    // m_dateConfirmed holds the last date the user confirmed, so payments on that date do not ask
    // again. It is cleared after each recorded payment.
    if (paidOn != m_dateConfirmed && Payments::dateNeedsConfirmation(paidOn, today)) {
        if (modFunction::ShowMessage(Payments::dateQuestion(paidOn), 36, this) != 6) {
            m_paidOn->setFocus(Qt::OtherFocusReason);
            return false;
        }
        m_dateConfirmed = paidOn;
    }
    const qint64 owedOfChoice = m_charges->owedOfChoice();
    const bool prepayOnly = m_prepayOnly->isChecked();
    // Only when the money is meant to settle charges. With 100.00 owed and 1000.00 typed, the
    // question says 900.00 goes to the balance; with nothing owed, it says all of it does.
    if (!prepayOnly && *amount > owedOfChoice) {
        // A sum above what is owed is no longer refused: it is asked about, so that a digit typed
        // too many does not go into the balance unnoticed.
        const QString question = owedOfChoice > 0
            ? QStringLiteral("收款金额 ¥%1 超过%2 ¥%3,其中 %4 元存入预存款。确定收款吗?")
                  .arg(Numbers::money(*amount),
                      m_charges->ticked().isEmpty() ? QStringLiteral("欠费")
                                                    : QStringLiteral("所选收费的欠费"),
                      Numbers::money(owedOfChoice), Numbers::money(*amount - owedOfChoice))
            : QStringLiteral("这户没有欠费,收款金额 ¥%1 全部存入预存款。确定收款吗?")
                  .arg(Numbers::money(*amount));
        if (modFunction::ShowMessage(question, 36, this) != 6) {
            m_amount->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    Payments::Request request;
    request.member = m_memberId;
    request.amount = *amount;
    request.charges = m_charges->ticked();
    // Carries what the user saw as owed. A Changed outcome reloads the household so the current
    // figures show.
    request.owedSeen = owedOfChoice;
    request.prepayOnly = prepayOnly;
    request.paidOn = m_paidOn->date();
    request.method = m_method->currentText();
    request.collector = m_collector->text();
    request.note = m_note->text();
    request.now = Seams::clock().now();
    Payments::Result result;
    const bool ran = ErrorReport::guard(
        this, QStringLiteral("收款"), [&] { result = Payments::record(modFunction::Db(), request); });
    if (!ran)
        return false;
    if (result.outcome != Payments::Outcome::Recorded) {
        modFunction::ShowMessage(Payments::message(result.outcome), 64, this);
        if (result.outcome == Payments::Outcome::Changed)
            showHousehold();
        return false;
    }
    // A way of paying that was typed in is added to the combo for the rest of this window's life.
    if (m_method->findText(request.method.trimmed()) < 0)
        m_method->addItem(request.method.trimmed());
    m_note->clear();
    // The next household starts afresh: today, and the first way of paying.
    m_paidOn->setDate(today);
    m_dateConfirmed = QDate();
    m_method->setCurrentIndex(0);
    m_prepayOnly->setChecked(false);
    showHousehold();
    modFunction::ShowMessage(QStringLiteral("收款成功,收据号:%1").arg(result.receiptNo), 64, this);
    // Printing follows the success message; a failure in printing does not undo the payment.
    printReceipt(result.payment, false);
    return true;
}

void frmPayment::printReceipt(qint64 payment, bool reprint)
{
    ErrorReport::guard(this, QStringLiteral("打印收据"), [&] {
        clsCurrentDb& db = modFunction::Db();
        // The receipt is read again from the database; if none is found for the id, nothing is
        // printed.
        const std::optional<Payments::Receipt> receipt = Payments::receipt(db, payment);
        if (!receipt)
            return;
        const ReceiptDocument document(
            *receipt, Payments::estateName(db), reprint, Payments::receiptParts(db));
        // Marked printed only when preview returns true. The reload then refreshes m_receipts, so
        // the next reprint is treated as a copy.
        if (Printing::output().preview(this, document)) {
            Payments::markPrinted(db, payment);
            showHousehold();
        }
    });
}

const Payments::Receipt* frmPayment::chosenReceipt() const
{
    const QModelIndex current = m_receiptGrid->currentIndex();
    if (!current.isValid() || current.row() >= m_receipts.size())
        return nullptr;
    // The pointer is into m_receipts, and it holds only until the next showHousehold replaces the
    // vector.
    return &m_receipts[current.row()];
}

void frmPayment::reprintReceipt()
{
    if (!mayRecord()) {
        modFunction::ShowMessage(MenuCommands::refusal(), 64, this);
        return;
    }
    const Payments::Receipt* receipt = chosenReceipt();
    if (!receipt) {
        modFunction::ShowMessage(QStringLiteral("请先在收据列表中选择一张收据!"), 64, this);
        return;
    }
    // A receipt that went to the printer before is a copy of it.
    printReceipt(receipt->id, receipt->printed > 0);
}

void frmPayment::voidReceipt()
{
    if (LoginState::currentLevel() != 1) {
        modFunction::ShowMessage(MenuCommands::refusal(), 64, this);
        return;
    }
    const Payments::Receipt* chosen = chosenReceipt();
    if (!chosen) {
        modFunction::ShowMessage(QStringLiteral("请先在收据列表中选择一张收据!"), 64, this);
        return;
    }
    // Copied, because showHousehold inside the guard below replaces m_receipts.
    const Payments::Receipt receipt = *chosen;
    if (receipt.voided) {
        modFunction::ShowMessage(QStringLiteral("收据 %1 已经作废。").arg(receipt.number), 64, this);
        return;
    }
    if (modFunction::ShowMessage(
            QStringLiteral("确定要作废收据 %1(金额 ¥%2)吗?作废后,这张收据所收的费用重新计为欠费。")
                .arg(receipt.number, Numbers::money(receipt.amount)),
            36, this)
        != 6)
        return;
    const QString reason = Seams::dialogs()
                               .input(this, QStringLiteral("请输入作废收据 %1 的原因:").arg(receipt.number),
                                   modFunction::AppTitle(), QString())
                               .trimmed();
    if (reason.isEmpty()) {
        modFunction::ShowMessage(QStringLiteral("没有填写作废原因,收据没有作废。"), 64, this);
        return;
    }
    ErrorReport::guard(this, QStringLiteral("作废收据"), [&] {
        const Payments::Voiding outcome = Payments::voidPayment(
            modFunction::Db(), receipt.id, reason, LoginState::CurrentUserName, Seams::clock().now());
        showHousehold();
        // Any outcome but Voided is reported as the receipt having been voided at another
        // workstation.
        modFunction::ShowMessage(outcome == Payments::Voiding::Voided
                ? QStringLiteral("收据 %1 已作废。").arg(receipt.number)
                : QStringLiteral("收据 %1 已经被其他工作站作废。").arg(receipt.number),
            64, this);
    });
}

void frmPayment::refundBalance()
{
    if (m_memberId == 0) {
        modFunction::ShowMessage(QStringLiteral("请先选择住户!"), 64, this);
        return;
    }
    // BalanceDesk asks its own questions; the callback reloads the household once it is done.
    BalanceDesk::refund(this, m_memberId, m_member->currentText(), [this] { showHousehold(); });
}

void frmPayment::receiveDeposit()
{
    if (m_memberId == 0) {
        modFunction::ShowMessage(QStringLiteral("请先选择住户!"), 64, this);
        return;
    }
    BalanceDesk::receiveDeposit(this, m_memberId, m_member->currentText(), [this] { showHousehold(); });
}

void frmPayment::closeDeposit()
{
    if (m_memberId == 0) {
        modFunction::ShowMessage(QStringLiteral("请先选择住户!"), 64, this);
        return;
    }
    BalanceDesk::closeDeposit(this, m_memberId, m_member->currentText(), [this] { showHousehold(); });
}

// Level 1 only, and a household must be chosen. The last renewal is read so the question can say
// who made the code now in force and when.
void frmPayment::renewAccessCode()
{
    if (LoginState::currentLevel() != 1) {
        modFunction::ShowMessage(MenuCommands::refusal(), 64, this);
        return;
    }
    if (m_memberId == 0) {
        modFunction::ShowMessage(QStringLiteral("请先选择住户!"), 64, this);
        m_category->setFocus(Qt::OtherFocusReason);
        return;
    }
    const qint64 member = m_memberId;
    const QString household = m_member->currentText();
    std::optional<AccessCode::Renewal> before;
    if (!ErrorReport::guard(this, QStringLiteral("读取住户查询码"),
            [&] { before = AccessCode::lastRenewal(modFunction::Db(), member); }))
        return;
    const QString question = before
        ? QStringLiteral("%1 已有住户查询码(%2 由 %3 生成)。生成新的查询码后,原来的查询码随即失效。确定吗?")
              .arg(household, before->at.toString(QStringLiteral("yyyy-MM-dd HH:mm")), before->by)
        : QStringLiteral("为 %1 生成住户查询码吗?").arg(household);
    if (modFunction::ShowMessage(question, 36, this) != 6)
        return;
    QString code;
    if (!ErrorReport::guard(this, QStringLiteral("生成住户查询码"), [&] {
            code = AccessCode::renew(
                modFunction::Db(), member, LoginState::CurrentUserName, Seams::clock().now());
        }))
        return;
    // Kept nowhere but in its hash: shown this once, to copy, and printed on request.
    Seams::dialogs().input(this,
        QStringLiteral("%1 的新住户查询码如下。它只显示这一次,请复制或打印后交给住户:").arg(household),
        QStringLiteral("住户查询码"), code);
    if (modFunction::ShowMessage(QStringLiteral("打印这张住户查询码通知吗?"), 36, this) != 6)
        return;
    ErrorReport::guard(this, QStringLiteral("打印住户查询码"), [&] {
        clsCurrentDb& db = modFunction::Db();
        // The slip is built from the code shown just above; the preview's result is not used.
        const AccessSlipDocument slip(HouseholdNames::of(db, member), member, code, AccessCode::office(db),
            Seams::clock().now().date());
        Printing::output().preview(this, slip);
    });
}

#include "moc_frmPayment.cpp"
