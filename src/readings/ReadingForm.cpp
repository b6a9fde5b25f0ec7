/*
 * This is the base of the readings windows. A subclass adds its own fields with addField and then
 * calls buildShared, which makes the item, date and collector fields, the grid, the count line and
 * the save button, and connects them. A change to the item, the date or the subclass's sourceKey()
 * goes through sourceChanged(). That method asks mayDiscard() before reload() reads rows through
 * the subclass's readRows(). save() writes the model's sheet, keeps in m_keep what was typed for
 * rows that were not recorded, and reloads with those entries. m_shownItem, m_shownDate and
 * m_shownKey name the rows on screen.
 */
#include "ReadingForm.h"

#include "ReadingModel.h"
#include "ReadingTable.h"

#include <BusyCursor.h>
#include <ErrorReport.h>
#include <LayoutRules.h>
#include <Seams.h>
#include <Twips.h>
#include <TypedCombo.h>
#include <UsrText.h>
#include <modFunction.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The most reasons listed in the message after a save; the grid keeps every row's.
const int kListedReasons = 12;

} // namespace

void ReadingForm::restoreText(QComboBox* combo, const QString& text)
{
    // The list's entry too, so that picking the other one again is a change again.
    const QSignalBlocker quiet(combo);
    // findText gives -1 when no entry matches, which leaves no entry selected. The edit text is
    // set afterwards, so the text shows in either case.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
    combo->setEditText(text);
}

// Only the fields' grid is made here, so a subclass can fill its own rows before buildShared adds
// the shared ones. Spacing is given in twips and turned into pixels for this widget.
ReadingForm::ReadingForm(QWidget* parent)
    : ChildForm(parent)
{
    m_fields = new QGridLayout;
    m_fields->setHorizontalSpacing(Twips::toPixelsX(90, this));
    m_fields->setVerticalSpacing(Twips::toPixelsY(60, this));
}

// Each logical column takes two grid columns: the right-aligned caption goes in the even one and
// the field in the odd one. For example, column 2 uses grid columns 4 and 5.
void ReadingForm::addField(int row, int column, const QString& caption, const char* labelName, QWidget* field)
{
    QLabel* label = LayoutRules::caption(this, caption, labelName, field);
    m_fields->addWidget(label, row, column * 2, Qt::AlignRight);
    m_fields->addWidget(field, row, column * 2 + 1);
}

// Made after the window's own fields, in the order Tab walks them: the item, the date, the
// collector (Enter in its field moves on as Tab does), the grid, the save.
void ReadingForm::buildShared(int firstRow)
{
    m_subject = TypedCombo::make("comSubject", this);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("DTPicker1"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The date starts at today as Seams::clock() reports it.
    m_date->setDate(Seams::clock().now().date());
    m_collector = new UsrText(this);
    m_collector->setObjectName(QStringLiteral("UsrText1"));
    m_collector->setText(QString());
    modFunction::SetTag(m_collector, QStringLiteral("1"));
    addField(firstRow, 0, QStringLiteral("收费项目"), "lblSubject", m_subject);
    addField(firstRow, 1, QStringLiteral("收费日期"), "lblDate", m_date);
    addField(firstRow, 2, QStringLiteral("收费人员"), "lblCollector", m_collector);
    // Only the odd columns, which hold the fields, stretch, so the captions keep their natural
    // width.
    for (int c = 1; c < m_fields->columnCount(); c += 2)
        m_fields->setColumnStretch(c, 1);

    m_grid = new ReadingTable(this);
    m_grid->setObjectName(QStringLiteral("dg"));
    m_grid->setAccessibleName(QStringLiteral("本月读数"));
    m_grid->verticalHeader()->setDefaultSectionSize(Twips::toPixelsY(300, this));
    m_model = new ReadingModel(this);
    m_grid->setModel(m_model);

    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("lblCounts"));
    m_counts->setWordWrap(true);
    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("IsBSave"));
    // The button stays disabled until reload() has rows that can be saved.
    m_save->setEnabled(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_counts, 1);
    bottom->addWidget(m_save);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Twips::toPixelsX(120, this), Twips::toPixelsY(120, this),
        Twips::toPixelsX(120, this), Twips::toPixelsY(120, this));
    outer->addLayout(m_fields);
    outer->addWidget(m_grid, 1);
    outer->addLayout(bottom);

    // Both signals lead to sourceChanged(), which returns at once when nothing that names the rows
    // actually changed.
    connect(m_subject, &QComboBox::currentTextChanged, this, &ReadingForm::sourceChanged);
    connect(m_date, &QDateEdit::dateChanged, this, &ReadingForm::sourceChanged);
    // Both handlers run on every checksChanged: the count line is rebuilt and the used and amount
    // columns are widened.
    connect(m_model, &ReadingModel::checksChanged, this, &ReadingForm::showCounts);
    // An amount typed later may be wider than any when the rows were read: no amount is cut.
    connect(m_model, &ReadingModel::checksChanged, this, [this] {
        for (ReadingModel::Column kind : {ReadingModel::Column::Used, ReadingModel::Column::Amount})
            m_grid->widenToContents(m_model->column(kind));
    });
    connect(m_save, &QPushButton::clicked, this, &ReadingForm::save);
}

bool ReadingForm::Form_Load()
{
    // The subject list is filled with its signals blocked, so filling it does not trigger
    // sourceChanged() and a reload.
    return ErrorReport::guard(this, QStringLiteral("打开") + windowTitle(), [this] {
        const QSignalBlocker quiet(m_subject);
        modFunction::FillSubjectCombo(m_subject);
    });
}

void ReadingForm::sourceChanged()
{
    const QString item = m_subject->currentText();
    const QDate date = m_date->date();
    const QString key = sourceKey();
    // When the three values still match what is shown, there is nothing to do. This also ends the
    // chain if restoreSourceKey() leads back here, because by then sourceKey() equals m_shownKey
    // again.
    if (item == m_shownItem && date == m_shownDate && key == m_shownKey)
        return;
    if (!mayDiscard()) {
        // The rows on screen stay, and so does what names them.
        const QSignalBlocker quietItem(m_subject);
        const QSignalBlocker quietDate(m_date);
        restoreText(m_subject, m_shownItem);
        m_date->setDate(m_shownDate);
        restoreSourceKey(m_shownKey);
        return;
    }
    // The shown values are updated before reload(), so a later signal carrying the same values
    // returns early.
    m_shownItem = item;
    m_shownDate = date;
    m_shownKey = key;
    reload();
}

bool ReadingForm::hasUnsavedWork() const
{
    return m_model->edited();
}

bool ReadingForm::saveUnsavedWork()
{
    // A save started from the unsaved-work question goes through the same checks and questions as
    // the save button.
    return save();
}

QString ReadingForm::unsavedWorkQuestion() const
{
    return QStringLiteral("“%1”中的读数还没有保存。是否保存?").arg(caption());
}

bool ReadingForm::mayDiscard()
{
    if (!m_model->edited())
        return true;
    // The rows are given up only when the message returns 6. With nothing edited there is nothing
    // to ask.
    return modFunction::ShowMessage(QStringLiteral("已经输入的读数还没有保存,放弃这些读数吗?"), 36, this)
        == 6;
}

void ReadingForm::clearRows(const QString& why)
{
    // An empty sheet and an entry column of -1 leave no row to type into. The save button stays
    // off until rows are read again.
    m_model->setSheet(ReadingSheet(), showsLines());
    m_grid->setEntryColumn(-1);
    m_counts->setText(why);
    m_save->setEnabled(false);
}

void ReadingForm::reload(bool keepEntries)
{
    // m_keep is filled only by save(), just before reload(true). Any other reload drops it.
    if (!keepEntries)
        m_keep.clear();
    const bool loaded = ErrorReport::guard(this, QStringLiteral("读取本月读数"), [&] {
        const BusyCursor busy;
        const QString itemName = m_subject->currentText().trimmed();
        // There are three ways to end with no rows: no item chosen, no item of that name, or the
        // reason readRows gives. Each ends in clearRows with its reason on the count line.
        if (itemName.isEmpty()) {
            clearRows(QStringLiteral("请选择收费项目。"));
            return;
        }
        const std::optional<ReadingItem> item = ReadingItem::find(itemName);
        if (!item) {
            clearRows(QStringLiteral("没有“%1”这个收费项目。").arg(itemName));
            return;
        }
        QString why;
        std::optional<ReadingSheet> sheet = readRows(*item, m_date->date(), &why);
        if (!sheet) {
            clearRows(why);
            return;
        }
        // After a save: what was recorded is not offered again (a sheet's lines would bring their
        // readings back), what was not keeps what the clerk typed or confirmed.
        bool keptAny = false;
        // A row missing from m_keep gets an empty entry, so a recorded row comes back blank. A
        // kept confirmation is restored only for a household found in the register, and keptAny
        // counts only such rows that have typed text.
        for (int i = 0; keepEntries && i < sheet->size(); ++i) {
            const auto kept = m_keep.constFind(rowKey(sheet->row(i)));
            const bool keep = kept != m_keep.constEnd();
            const bool household = sheet->row(i).place == ReadingPlace::Found;
            sheet->setEntry(i, keep ? kept->first : QString());
            sheet->setConfirmed(i, keep && household && kept->second);
            keptAny = keptAny || (keep && household && !kept->first.isEmpty());
        }
        m_model->setSheet(*sheet, showsLines(), keptAny);
        m_grid->setEntryColumn(m_model->column(ReadingModel::Column::Entry));
        m_grid->fitColumns();
        m_grid->goToFirstEntry();
        // The button's caption depends on whether the item is of the Fixed kind. The button is
        // enabled only when the sheet has rows.
        m_save->setText(item->kind == ReadingItem::Kind::Fixed ? QStringLiteral("全部收取本月费用")
                                                               : QStringLiteral("保存"));
        m_save->setEnabled(sheet->size() > 0);
    });
    // When guard fails, the grid is emptied without a reason, so rows from before the failure are
    // not left ready to save.
    if (!loaded)
        clearRows(QString());
    // m_keep is cleared in every case, so kept entries apply to this one reading only.
    m_keep.clear();
}

void ReadingForm::showCounts()
{
    // With no rows, the label keeps the reason that clearRows put there.
    if (m_model->isEmpty())
        return;
    const ReadingSheet& sheet = m_model->sheet();
    const ReadingSheet::Counts c = sheet.counts();
    int meters = 0;
    // Rows on a shared meter are counted apart. With 10 rows of which 2 are shared meters, the
    // text starts with 8 households and 2 shared meters, and the counts after that are in rows.
    for (int i = 0; i < sheet.size(); ++i)
        meters += sheet.row(i).sharedMeter ? 1 : 0;
    // With shared meters among the rows, the counts are of rows, not of households.
    const QString unit = meters > 0 ? QStringLiteral("行") : QStringLiteral("户");
    QString text = meters > 0 ? QStringLiteral("共 %1 户及 %2 个公摊表:可以保存 %3 行")
                                    .arg(sheet.size() - meters)
                                    .arg(meters)
                                    .arg(c.ready)
                              : QStringLiteral("共 %1 户:可以保存 %2 户").arg(sheet.size()).arg(c.ready);
    if (c.charged > 0)
        text += meters > 0
            ? QStringLiteral("(其中 %1 行本月已收费或已抄表,保存时询问是否覆盖)").arg(c.charged)
            : QStringLiteral("(其中 %1 户本月已收费,保存时询问是否覆盖)").arg(c.charged);
    // %4 appears three times and each one takes the unit. The counts come from the sheet, not from
    // the loop above.
    text += QStringLiteral(",需要确认 %1 %4,不能保存 %2 %4,跳过 %3 %4。")
                .arg(c.unconfirmed)
                .arg(c.refused)
                .arg(c.skipped)
                .arg(unit);
    m_counts->setText(text);
}

bool ReadingForm::save()
{
    // Returns false before any write in four cases: there are no rows, CheckRequiredFields rejects
    // the collector, no row is ready, or the clerk does not go on past the unconfirmed rows. The
    // no-ready-rows case shows a message that depends on the item's kind.
    if (m_model->isEmpty())
        return false;
    if (!modFunction::CheckRequiredFields(this, {m_collector}))
        return false;
    const ReadingSheet& sheet = m_model->sheet();
    const ReadingSheet::Counts counts = sheet.counts();
    if (counts.ready == 0) {
        modFunction::ShowMessage(sheet.item().kind == ReadingItem::Kind::Fixed
                ? QStringLiteral("这些住户本月都已收费,没有需要收取的。")
                : QStringLiteral("没有可以保存的读数。"),
            64, this);
        return false;
    }
    const bool area = sheet.item().kind == ReadingItem::Kind::Area;
    // Unconfirmed rows are left out of the save. Going on needs the message to return 6. For an
    // Area item the question speaks of areas that differ from the room's; for other items it
    // speaks of readings.
    if (counts.unconfirmed > 0
        && modFunction::ShowMessage(
               QStringLiteral("有 %1 户的%2需要确认(%3),这些户不会保存。仍然保存其余各户吗?")
                   .arg(counts.unconfirmed)
                   .arg(area ? QStringLiteral("面积") : QStringLiteral("读数"),
                       area ? QStringLiteral("与房间的使用面积不同")
                            : QStringLiteral("低于上次读数或用量异常")),
               36, this)
            != 6)
        return false;
    ReadingSheet::Saved saved;
    const bool done = ErrorReport::guard(this, QStringLiteral("保存本月读数"), [&] {
        ReadingSheet::SaveOptions options;
        options.collector = m_collector->text();
        // The sheet's save calls this with the number of households already charged. The one
        // answer, Replace or Keep, applies to all of them, and the other households are saved
        // either way.
        options.question = [&](int charged) {
            const QString question = QStringLiteral("共 %1 户:").arg(charged)
                + FeeEntry::overwriteQuestion(sheet.date())
                + QStringLiteral("\n(选“否”保留这些户已有的收费,其余各户照常保存)");
            return modFunction::ShowMessage(question, 36, this) == 6 ? FeeEntry::Answer::Replace
                                                                     : FeeEntry::Answer::Keep;
        };
        // Shared meters already read this month get the same treatment: one answer for all of
        // them.
        options.meterQuestion = [&](int read) {
            const QString question
                = QStringLiteral("共 %1 个公摊表本月已抄表,是否用新输入的读数替换?").arg(read)
                + QStringLiteral("\n(选“否”保留这些公摊表已有的读数)");
            return modFunction::ShowMessage(question, 36, this) == 6 ? FeeEntry::Answer::Replace
                                                                     : FeeEntry::Answer::Keep;
        };
        const BusyCursor busy;
        saved = sheet.save(options);
    });
    if (!done)
        return false;
    // When nothing was written, the typed entries are not kept. reload(false) reads the rows
    // afresh after the message.
    if (!saved.written()) {
        // Another workstation deleted a resident or the item while the rows were on screen.
        const QString why = saved.outcome == FeeEntry::Outcome::ItemGone
            ? QStringLiteral("这个收费项目刚被其他工作站删除,没有保存任何读数。")
            : QStringLiteral("有住户刚被其他工作站删除,没有保存任何读数。请核对后重新保存。");
        modFunction::ShowMessage(why, 64, this);
        reload(false);
        return false;
    }
    // What was not recorded stays in the grid as typed; the rows are read again, so that the
    // months now charged show as such.
    QStringList listed;
    int unlisted = 0;
    QStringList unread; // households whose cell was left empty, the month not charged yet
    for (int i = 0; i < sheet.size(); ++i) {
        // saved.rows and saved.reasons are indexed like the sheet's rows. sheet still refers to
        // the model's sheet at this point, because reload(true) comes only after the loop.
        const ReadingSheet::RowResult r = saved.rows[i];
        if (r == ReadingSheet::RowResult::Recorded || r == ReadingSheet::RowResult::Overwritten)
            continue;
        const ReadingRow& row = sheet.row(i);
        // Every row that was neither recorded nor overwritten is kept under its rowKey, so what
        // was typed and confirmed comes back after the reload.
        m_keep.insert(rowKey(row), {row.entry, row.confirmed});
        const QString where = (row.line ? QStringLiteral("第 %1 行 ").arg(row.line) : QString())
            + row.building + u' ' + row.room;
        // A skipped row with an empty cell is not reported as a failure. It is mentioned as unread
        // only when it is a household found in the register with nothing charged this month;
        // otherwise it is left out.
        if (r == ReadingSheet::RowResult::Skipped && row.entry.trimmed().isEmpty()) {
            if (row.place == ReadingPlace::Found && row.monthCharges.isEmpty())
                unread << where;
        } else if (listed.size() < kListedReasons) {
            listed << where + QStringLiteral(":") + saved.reasons[i];
        } else {
            ++unlisted;
        }
    }
    QString message = saved.summary() + QStringLiteral("。");
    if (!listed.isEmpty())
        message += QStringLiteral("\n没有保存的:\n") + listed.join(u'\n');
    if (unlisted > 0)
        message += QStringLiteral("\n另有 %1 户没有保存,原因见表中的检查结果。").arg(unlisted);
    if (!unread.isEmpty()) {
        // The unread list also stops at kListedReasons names and ends with a trailing marker when
        // more remain.
        message += QStringLiteral("\n没有输入读数的 %1 户:").arg(unread.size())
            + QStringList(unread.mid(0, kListedReasons)).join(QStringLiteral("、"))
            + (unread.size() > kListedReasons ? QStringLiteral(" 等") : QString());
    }
    // The rows are reloaded before the message, so the grid behind the message already shows the
    // new state. The method returns true once saved.written() holds, whatever is listed as not
    // saved.
    reload(true);
    modFunction::ShowMessage(message, 64, this);
    return true;
}

#include "moc_ReadingForm.cpp"
