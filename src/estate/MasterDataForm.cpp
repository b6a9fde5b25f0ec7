#include "MasterDataForm.h"

#include "KeyedList.h"
#include "ListRow.h"

#include <DateText.h>
#include <DbError.h>
#include <ErrorReport.h>
#include <OptimisticUpdate.h>
#include <SqlText.h>
#include <Twips.h>
#include <clsCurrentDb.h>
#include <modFunction.h>
#include <usrBar.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

namespace {

// The grid of fields leaves its last row and column empty, to take up what the fields do not need.
const int kFillRow = 20;
const int kFillColumn = 20;

} // namespace

MasterDataForm::MasterDataForm(const QString& caption, const QString& table, const QString& nameColumn,
    const QString& duplicateMessage, QWidget* parent)
    : ChildForm(parent)
    , m_register {table, nameColumn}
    , m_duplicateMessage(duplicateMessage)
    , m_fields(new QGridLayout(this))
{
    setWindowTitle(caption);
    m_fields->setContentsMargins(Twips::toPixelsX(240, this), Twips::toPixelsY(120, this),
        Twips::toPixelsX(240, this), Twips::toPixelsY(60, this));
    m_fields->setHorizontalSpacing(Twips::toPixelsX(120, this));
    m_fields->setVerticalSpacing(Twips::toPixelsY(90, this));
    m_fields->setRowStretch(kFillRow, 1);
    m_fields->setColumnStretch(kFillColumn, 1);
}

QLineEdit* MasterDataForm::addTextField(
    int row, int column, const QString& label, const char* name, int widthTwips, bool required)
{
    auto* field = new QLineEdit(this);
    field->setObjectName(QLatin1String(name));
    if (required)
        modFunction::SetTag(field, QStringLiteral("1"));
    addField(row, column, label, field, widthTwips);
    return field;
}

void MasterDataForm::addField(int row, int column, const QString& label, QWidget* field, int widthTwips)
{
    auto* caption = new QLabel(label, this);
    caption->setBuddy(field);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFixedWidth(Twips::toPixelsX(widthTwips, this));
    m_fields->addWidget(caption, row, 2 * column);
    m_fields->addWidget(field, row, 2 * column + 1, Qt::AlignLeft | Qt::AlignVCenter);
}

void MasterDataForm::placeToolbar(int row, int column, int columnSpan)
{
    // Made after the fields, so that Tab goes from the fields to the buttons and on to the lists.
    m_bar = new usrBar(this);
    m_bar->setObjectName(QStringLiteral("usrBar1"));
    connect(m_bar, &usrBar::AddNew, this, &MasterDataForm::addNewRecord);
    connect(m_bar, &usrBar::FDelData, this, &MasterDataForm::deleteRecord);
    connect(m_bar, &usrBar::Save, this, &MasterDataForm::saveRecord);
    // Cancel, Edit and CloseForm are the toolbar's own business: cancelling keeps what was typed,
    // and an edit works on whatever the fields hold.
    m_fields->addWidget(m_bar, row, column, 1, columnSpan, Qt::AlignLeft | Qt::AlignVCenter);
}

KeyedList* MasterDataForm::makeList(const QString& accessibleName, const QStringList& headings, int leftTwips,
    LayoutRules::RightEdge rightEdge)
{
    m_list = new KeyedList(QStringLiteral("lvw"), accessibleName, headings, this);
    m_list->move(Twips::toPixelsX(leftTwips, this), 0);
    m_rightEdge = rightEdge;
    connect(m_list, &KeyedList::ItemClick, this, &MasterDataForm::chooseItem);
    return m_list;
}

bool MasterDataForm::Form_Load()
{
    ListViewLoadData();
    return true;
}

QSize MasterDataForm::minimumSizeHint() const
{
    // Room for every field and the toolbar, and for a few lines of the list below them.
    const QSize fields = m_fields->totalMinimumSize();
    const int listLeft = m_list ? m_list->x() : 0;
    return {qMax(fields.width(), listLeft + Twips::toPixelsX(m_listMinimumTwips + 240, this)),
        fields.height() + Twips::toPixelsY(2100, this)};
}

void MasterDataForm::resizeEvent(QResizeEvent* event)
{
    ChildForm::resizeEvent(event);
    m_fields->activate();
    placeLists();
}

void MasterDataForm::placeLists()
{
    if (m_list)
        LayoutRules::placeBelowToolbar(m_list, m_bar, this, m_rightEdge);
}

RecordsetPtr MasterDataForm::openListRows()
{
    // In the order the records were made, as a file gives them and a server need not.
    return modFunction::Db().OpenRecordset(
        QStringLiteral("SELECT * From ") + m_register.table + QStringLiteral(" ORDER BY ID"));
}

void MasterDataForm::ListViewLoadData()
{
    m_list->clear();
    m_read.clear();
    RecordsetPtr rs = openListRows();
    if (!rs)
        return;
    const int id = rs->fieldIndex(QStringLiteral("ID"));
    for (; !rs->isEOF() && !rs->isBOF(); rs->MoveNext()) {
        ListRow row(m_list, *rs);
        addListRow(row);
        if (id < 0)
            continue;
        QVariantMap values;
        for (int f = 0; f < rs->fieldCount(); ++f)
            values.insert(rs->fieldName(f).toLower(), rs->storedValueAt(rs->position(), f));
        m_read.insert(modFunction::ValueText(rs->value(id)), values);
    }
    rs->Close();
}

QVariant MasterDataForm::chosenValue(const QString& column) const
{
    return m_chosenRead.value(column.toLower());
}

QString MasterDataForm::chosenColumnText(const QString& column)
{
    const QVariant value = modFunction::Db().firstValue(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?")
            .arg(SqlText::quotedIdentifier(column), SqlText::quotedIdentifier(m_register.table)),
        {m_chosenId});
    if (!value.isValid())
        return {};
    m_chosenRead.insert(column.toLower(), value);
    return modFunction::ValueText(value);
}

void MasterDataForm::chooseItem(QTreeWidgetItem* item)
{
    ErrorReport::guard(this, QStringLiteral("读取记录"), [&] {
        m_chosenId = KeyedList::idOf(item);
        m_chosenRead = m_read.value(m_chosenId);
        showChosen(item);
    });
}

// After a save refused because another workstation changed the record: the list as the table
// holds it now, and the chosen record's current values in the fields.
void MasterDataForm::showCurrentValues()
{
    ListViewLoadData();
    m_chosenRead = m_read.value(m_chosenId);
    if (QTreeWidgetItem* item = m_list->itemWithKey(KeyedList::keyFor(m_chosenId))) {
        m_list->setCurrentItem(item);
        showChosen(item);
    }
}

void MasterDataForm::addNewRecord()
{
    readyForRecords();
    clearForNew();
}

void MasterDataForm::deleteRecord()
{
    ErrorReport::guard(this, QStringLiteral("删除"), [&] {
        if (!readyForRecords())
            return;
        const QString name = nameField()->text();
        if (m_bar->DelInfo(QStringLiteral("名称:") + name)) {
            const QString refusal = MasterData::remove(modFunction::Db(), m_register, name, currentScope());
            if (!refusal.isEmpty()) {
                modFunction::ShowMessage(QStringLiteral("删除失败:") + refusal, 64, this);
                return;
            }
        }
        ListViewLoadData();
    });
}

void MasterDataForm::saveRecord()
{
    // A save that fails says why once and leaves the toolbar adding or editing, with everything
    // typed still in the fields.
    bool saved = false;
    ErrorReport::guard(this, QStringLiteral("保存"), [&] {
        try {
            saved = store();
        } catch (const DbError& e) {
            const QString refused = refusedValue();
            if (e.kind() != DbError::Rejected || refused.isEmpty())
                throw;
            // The engine's words name a constraint; the user reads which field to correct.
            qWarning("保存: %s", qUtf8Printable(e.details()));
            modFunction::ShowMessage(QStringLiteral("保存失败:%1。").arg(refused), 64, this);
        }
    });
    m_bar->SaveStatic(saved);
    if (saved)
        ErrorReport::guard(this, QStringLiteral("刷新列表"), [&] { ListViewLoadData(); });
}

bool MasterDataForm::store()
{
    if (!modFunction::CheckRequiredFields(this, requiredOrder()))
        return false;
    const std::optional<Columns> columns = columnsToSave();
    if (!columns)
        return false;
    switch (m_bar->state()) {
    case usrBar::State::Adding:
        return insertNew(*columns);
    case usrBar::State::Editing:
        return updateChosen(*columns);
    case usrBar::State::Browsing:
        break;
    }
    return true;
}

bool MasterDataForm::insertNew(const Columns& columns)
{
    // The message waits until the write lock is let go.
    if (!MasterData::add(modFunction::Db(), m_register, nameField()->text(), currentScope(), columns))
        modFunction::ShowMessage(m_duplicateMessage, 64, this);
    // A name already present ends the adding too; the typed values stay for another try.
    return true;
}

bool MasterDataForm::updateChosen(const Columns& columns)
{
    if (m_chosenId.isEmpty()) {
        modFunction::ShowMessage(QStringLiteral("请先在列表中选择要修改的记录!"), 64, this);
        return false;
    }
    using MasterData::Changed;
    const Changed outcome = MasterData::update(modFunction::Db(), m_register, m_chosenId, nameField()->text(),
        scopeOfChosen(), columns, m_chosenRead);
    if (outcome == Changed::Updated) {
        // The record as this window now knows it: what it wrote, and the other columns as they were
        // read, so that a second save still guards them.
        for (const auto& column : columns) {
            if (OptimisticUpdate::differs(chosenValue(column.first), column.second))
                m_chosenRead.insert(column.first.toLower(), DateText::toStored(column.second));
        }
    }
    switch (outcome) {
    case Changed::Duplicate:
        modFunction::ShowMessage(m_duplicateMessage, 64, this);
        return false;
    case Changed::Gone:
        // Deleted since it was clicked, here or at another workstation.
        modFunction::ShowMessage(QStringLiteral("要修改的记录已不存在,请在列表中重新选择!"), 64, this);
        return false;
    case Changed::Conflict:
        showCurrentValues();
        modFunction::ShowMessage(
            QStringLiteral("保存失败:这条记录在列表读取之后已被其他工作站修改,"
                           "您的修改没有保存。现在显示的是它最新的内容,请核对后重新修改。"),
            64, this);
        return false;
    case Changed::Updated:
        break;
    }
    return true;
}

#include "moc_MasterDataForm.cpp"
