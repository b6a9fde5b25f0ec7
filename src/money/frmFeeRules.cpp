/*
 * Lets a level-1 user set a dated rule per charge item: when a charge falls due, the days of
 * grace, a daily late-fee rate with an optional cap, and how amounts are rounded. It also lists
 * every rule saved so far. Form_Load refuses any other level before anything is read, then load
 * fills the item combo from tblSubject and the history grid from FeeRules::history. Every edit
 * re-runs typedRule through showPreview, which either describes the rule to be saved or names the
 * faulty field. save runs the same typedRule, refuses a start date before today, passes the rule
 * to FeeRules::add and reloads on success.
 */
#include "frmFeeRules.h"

#include "MoneyGrid.h"

#include <Connection.h>
#include <Cursor.h>
#include <ErrorReport.h>
#include <LayoutRules.h>
#include <LoginState.h>
#include <MenuCommands.h>
#include <Numbers.h>
#include <RecordsetModel.h>
#include <Seams.h>
#include <clsCurrentDb.h>
#include <modFunction.h>

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Indexes of the three entries of m_dueKind, in the order buildControls adds them; the code
// compares currentIndex with these values, so the combo order and this enum must match.
enum DueKind { OnTheDay, DaysAfter, DayOfNextMonth };

} // namespace

frmFeeRules::frmFeeRules(QWidget* parent)
    : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmFeeRules"));
    setWindowTitle(QStringLiteral("收费规则"));
    buildControls();
    connect(m_save, &QPushButton::clicked, this, &frmFeeRules::save);
    // Every field that affects the rule refreshes the preview as soon as it changes.
    for (QLineEdit* e : {m_rate, m_cap})
        connect(e, &QLineEdit::textChanged, this, &frmFeeRules::showPreview);
    for (QComboBox* c : {m_subject, m_dueKind, m_unit, m_mode})
        connect(c, &QComboBox::currentIndexChanged, this, &frmFeeRules::showPreview);
    for (QSpinBox* s : {m_due, m_grace})
        connect(s, &QSpinBox::valueChanged, this, &frmFeeRules::showPreview);
    // The first choice takes no N. For 次月 N 日 the number is a day of the month, 1 to 31, and for N
    // days after it runs 0 to 366. setRange clamps the current value, so a 0 becomes 1 when
    // switching to next month.
    connect(m_dueKind, &QComboBox::currentIndexChanged, this, [this](int kind) {
        m_due->setEnabled(kind != OnTheDay);
        m_due->setRange(kind == DayOfNextMonth ? 1 : 0, kind == DayOfNextMonth ? 31 : 366);
    });
}

frmFeeRules::~frmFeeRules() = default;

void frmFeeRules::buildControls()
{
    auto* fields = new QWidget(this);
    auto* form = new QFormLayout(fields);
    // Adds a row whose caption is tied to its field by LayoutRules::caption.
    const auto addField = [&](const QString& caption, const char* name, QWidget* field) {
        form->addRow(LayoutRules::caption(fields, caption, name, field), field);
    };
    m_subject = new QComboBox(fields);
    m_subject->setObjectName(QStringLiteral("comSubject"));
    addField(QStringLiteral("收费项目"), "lblSubject", m_subject);
    m_from = new QDateEdit(fields);
    m_from->setObjectName(QStringLiteral("dtpFrom"));
    m_from->setCalendarPopup(true);
    m_from->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_from->setDate(Seams::clock().now().date());
    addField(QStringLiteral("生效日期"), "lblFrom", m_from);
    m_dueKind = new QComboBox(fields);
    m_dueKind->setObjectName(QStringLiteral("comDue"));
    m_dueKind->addItems(
        {QStringLiteral("收费日期当天"), QStringLiteral("收费日期后 N 天"), QStringLiteral("次月 N 日")});
    m_due = new QSpinBox(fields);
    m_due->setObjectName(QStringLiteral("spinDue"));
    m_due->setRange(0, 366);
    // Disabled at first because the due kind starts on its first entry, which has no N.
    m_due->setEnabled(false);
    m_due->setAccessibleName(QStringLiteral("到期天数或日期 N"));
    auto* dueRow = new QHBoxLayout;
    dueRow->addWidget(m_dueKind, 1);
    dueRow->addWidget(m_due);
    form->addRow(LayoutRules::caption(fields, QStringLiteral("到期日"), "lblDue", m_dueKind), dueRow);
    m_grace = new QSpinBox(fields);
    m_grace->setObjectName(QStringLiteral("spinGrace"));
    m_grace->setRange(0, 366);
    m_grace->setSuffix(QStringLiteral(" 天"));
    addField(QStringLiteral("宽限天数"), "lblGrace", m_grace);
    m_rate = new QLineEdit(fields);
    m_rate->setObjectName(QStringLiteral("txtRate"));
    m_rate->setPlaceholderText(QStringLiteral("例如 0.0005(万分之五);空为不收滞纳金"));
    addField(QStringLiteral("滞纳金日利率"), "lblRate", m_rate);
    m_cap = new QLineEdit(fields);
    m_cap->setObjectName(QStringLiteral("txtCap"));
    m_cap->setPlaceholderText(QStringLiteral("欠费的百分之几,例如 20;空为不设上限"));
    addField(QStringLiteral("滞纳金上限(%)"), "lblCap", m_cap);
    m_unit = new QComboBox(fields);
    m_unit->setObjectName(QStringLiteral("comRoundUnit"));
    // The item data is the rounding step in the smallest unit: 1 for 分, 10 for 角, 100 for 元.
    m_unit->addItem(QStringLiteral("分"), 1);
    m_unit->addItem(QStringLiteral("角"), 10);
    m_unit->addItem(QStringLiteral("元"), 100);
    addField(QStringLiteral("金额取整到"), "lblRoundUnit", m_unit);
    m_mode = new QComboBox(fields);
    m_mode->setObjectName(QStringLiteral("comRoundMode"));
    // The mode is stored as int item data and cast back to FeeRules::Mode in typedRule.
    m_mode->addItem(QStringLiteral("四舍五入"), int(FeeRules::Mode::HalfUp));
    m_mode->addItem(QStringLiteral("进位"), int(FeeRules::Mode::Up));
    m_mode->addItem(QStringLiteral("舍去"), int(FeeRules::Mode::Down));
    addField(QStringLiteral("取整方式"), "lblRoundMode", m_mode);
    m_preview = new QLabel(fields);
    m_preview->setObjectName(QStringLiteral("lblPreview"));
    m_preview->setWordWrap(true);
    form->addRow(m_preview);
    m_save = new QPushButton(QStringLiteral("保存规则"), fields);
    m_save->setObjectName(QStringLiteral("IsBSave"));
    form->addRow(m_save);
    auto* note = new QLabel(
        QStringLiteral("规则从生效日期起适用于该日及以后的收费,以前的收费仍按原来的规则;"
                       "要修改规则,请设置一条新的规则。滞纳金只用于计费和催缴,不会停止任何服务。"),
        fields);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    form->addRow(note);

    m_rules = MoneyGrid::make("dgRules", QStringLiteral("收费规则"), this);
    m_ruleModel = new RecordsetModel(this);
    auto* listTitle = new QLabel(QStringLiteral("已设置的规则(最新的在前)"), this);
    listTitle->setObjectName(QStringLiteral("lblRules"));
    listTitle->setBuddy(m_rules);
    auto* right = new QVBoxLayout;
    right->addWidget(listTitle);
    right->addWidget(m_rules, 1);
    auto* outer = new QHBoxLayout(this);
    outer->addWidget(fields, 2);
    outer->addLayout(right, 3);
}

bool frmFeeRules::Form_Load()
{
    // Only level 1 may open the window. Returning false refuses the load whichever menu or route
    // led here, before any data is read.
    if (LoginState::currentLevel() != 1) {
        modFunction::ShowMessage(MenuCommands::refusal(), 64, this);
        return false;
    }
    return load();
}

bool frmFeeRules::load()
{
    return ErrorReport::guard(this, QStringLiteral("读取收费规则"), [this] {
        clsCurrentDb& db = modFunction::Db();
        // The chosen item is remembered before the combo is refilled, so a reload after saving
        // stays on the same item; if that item is gone, the first one is chosen.
        const qint64 chosen = m_subject->currentData().toLongLong();
        {
            // Signals are blocked during the refill so that clear and addItem don't each run
            // showPreview.
            QSignalBlocker quiet(m_subject);
            m_subject->clear();
            auto q = db.connection().openCursor(
                QStringLiteral("SELECT ID, \"科目\" FROM tblSubject ORDER BY ID"), {});
            while (q->next())
                m_subject->addItem(q->value(1).toString(), q->value(0).toLongLong());
            const int at = m_subject->findData(chosen);
            m_subject->setCurrentIndex(at >= 0 ? at : 0);
        }
        QVector<QVariantList> rows;
        // One row per stored rule, in the order FeeRules::history returns them.
        for (const FeeRules::Rule& r : FeeRules::history(db)) {
            rows << QVariantList {r.item, r.from.toString(QStringLiteral("yyyy-MM-dd")), r.text(),
                r.recordedBy, r.recordedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))};
        }
        MoneyGrid::show(m_rules, m_ruleModel,
            Recordset::fromRows(
                {QStringLiteral("收费项目"), QStringLiteral("生效日期"), QStringLiteral("规则"),
                    QStringLiteral("设置人"), QStringLiteral("设置时间")},
                rows));
        m_rules->horizontalHeader()->setStretchLastSection(true);
        // Called explicitly because the blocked signals gave the preview no chance to follow the
        // refilled items.
        showPreview();
    });
}

std::optional<FeeRules::Rule> frmFeeRules::typedRule(QString* problem) const
{
    FeeRules::Rule rule;
    rule.subject = m_subject->currentData().toLongLong();
    rule.item = m_subject->currentText();
    rule.from = m_from->date();
    // Only the field that matches the due kind is assigned; with the first kind neither dueDays
    // nor dueDay is set here.
    if (m_dueKind->currentIndex() == DaysAfter)
        rule.dueDays = m_due->value();
    else if (m_dueKind->currentIndex() == DayOfNextMonth)
        rule.dueDay = m_due->value();
    rule.graceDays = m_grace->value();
    // The rate in millionths, the cap in ten-thousandths of the charge: whole numbers from here on.
    const Numbers::Field rate
        = Numbers::Field::decimal(QStringLiteral("滞纳金日利率"), QStringLiteral("0.0005"), false);
    if (!m_rate->text().trimmed().isEmpty()) {
        const Numbers::Read read = Numbers::read(m_rate->text(), rate);
        // scaled(6) gives millionths, so 0.0005 becomes 500. A read that fails, can't be scaled or
        // has more than six decimals is refused rather than rounded: 0.00051 is accepted as 510,
        // but 0.0000005 is refused.
        const std::optional<qint64> millionths = read.ok() ? read.value->scaled(6) : std::nullopt;
        if (!millionths || read.value->decimals() > 6) {
            *problem = read.ok() ? QStringLiteral("滞纳金日利率最多六位小数,例如 0.0005。")
                                 : Numbers::refusalText(rate, read.refusal);
            return std::nullopt;
        }
        // An empty box leaves dailyRate as the Rule default, which the placeholder presents as no
        // late fee.
        rule.dailyRate = *millionths;
    }
    const Numbers::Field cap
        = Numbers::Field::decimal(QStringLiteral("滞纳金上限"), QStringLiteral("20"), false);
    if (!m_cap->text().trimmed().isEmpty()) {
        const Numbers::Read read = Numbers::read(m_cap->text(), cap);
        // The percentage kept in hundredths: 20 becomes 2000 and 12.5 becomes 1250, which is
        // ten-thousandths of the charge.
        const std::optional<qint64> share = read.ok() ? read.value->scaled(2) : std::nullopt;
        if (!share || read.value->decimals() > 2) {
            *problem = read.ok() ? QStringLiteral("滞纳金上限最多两位小数,例如 20 或 12.5。")
                                 : Numbers::refusalText(cap, read.refusal);
            return std::nullopt;
        }
        rule.capShare = *share;
    }
    rule.roundUnit = m_unit->currentData().toInt();
    rule.roundMode = FeeRules::Mode(m_mode->currentData().toInt());
    return rule;
}

void frmFeeRules::showPreview()
{
    QString problem;
    const std::optional<FeeRules::Rule> rule = typedRule(&problem);
    // Shows either the rule in FeeRules' own wording or the problem sentence, so a field error is
    // visible before 保存规则 is pressed.
    m_preview->setText(rule
            ? QStringLiteral("将保存:%1 自 %2 起,%3")
                  .arg(rule->item, rule->from.toString(QStringLiteral("yyyy-MM-dd")), rule->text())
            : problem);
}

void frmFeeRules::save()
{
    QString problem;
    const std::optional<FeeRules::Rule> rule = typedRule(&problem);
    // typedRule sets problem on every path that returns none, so the message is never empty here.
    if (!rule) {
        modFunction::ShowMessage(problem, 64, this);
        return;
    }
    // A rule set today governs charges from today on: one dated back would change charges already due.
    const QDateTime now = Seams::clock().now();
    // Compared with the same now that goes to FeeRules::add, so a start of today passes and
    // yesterday is refused.
    if (rule->from < now.date()) {
        modFunction::ShowMessage(QStringLiteral("生效日期不能早于今天:规则不用于已经到期的收费。"), 64, this);
        return;
    }
    ErrorReport::guard(this, QStringLiteral("保存收费规则"), [&] {
        const FeeRules::Outcome outcome = FeeRules::add(modFunction::Db(), *rule, now);
        // Any outcome other than Done is shown with FeeRules' message for it, and nothing is
        // reloaded.
        if (outcome != FeeRules::Outcome::Done) {
            modFunction::ShowMessage(FeeRules::message(outcome), 64, this);
            return;
        }
        // Reloads the combo and the history so the new rule appears, and the saved item stays
        // selected because load remembers it.
        load();
        modFunction::ShowMessage(QStringLiteral("%1的收费规则已保存,自 %2 起适用。")
                                     .arg(rule->item, rule->from.toString(QStringLiteral("yyyy-MM-dd"))),
            64, this);
    });
}

#include "moc_frmFeeRules.cpp"
