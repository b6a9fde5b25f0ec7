/*
 * A widget that reads a sheet file and lets the clerk say which column holds each field. read runs
 * from 读取, from Enter in the file box, or after a file is chosen with browse. It first asks
 * m_mayReplace, then drops the old sheet and reads the file through SheetFile::read. Each field's
 * box is then filled with "(无)" followed by the sheet's headings, with the column ColumnMatch
 * found already chosen. Box index 0 always means no column, which is why columns subtracts one.
 */
#include "SheetSource.h"

#include <SheetFile.h>

#include <BusyCursor.h>
#include <Twips.h>
#include <modFunction.h>

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A heading as its column's choice shows it: a cell may hold thousands of characters, a box a line.
QString shortHeading(const QString& heading)
{
    constexpr int kShown = 40;
    if (heading.size() <= kShown)
        return heading;
    // Cutting between a surrogate pair would leave half a character. If index 39 starts a pair, 39
    // characters are kept and then "…"; otherwise 40 are kept.
    const int cut = heading.at(kShown - 1).isHighSurrogate() ? kShown - 1 : kShown;
    return heading.left(cut) + QStringLiteral("…");
}

} // namespace

SheetSource::SheetSource(
    const QList<ColumnField>& fields, const QStringList& objectNames, int perRow, QWidget* parent)
    : QWidget(parent)
    , m_fields(fields)
{
    setObjectName(QStringLiteral("SheetSource"));
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("txtFile"));
    m_file->setPlaceholderText(QStringLiteral(".xlsx 或 .csv 文件"));
    auto* fileLabel = new QLabel(QStringLiteral("表格文件"), this);
    fileLabel->setObjectName(QStringLiteral("lblFile"));
    fileLabel->setBuddy(m_file);
    m_browse = new QPushButton(QStringLiteral("浏览..."), this);
    m_browse->setObjectName(QStringLiteral("IsBBrowse"));
    m_read = new QPushButton(QStringLiteral("读取"), this);
    m_read->setObjectName(QStringLiteral("IsBRead"));

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_browse);
    fileRow->addWidget(m_read);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Twips::toPixelsX(90, this));
    for (int f = 0; f < fields.size(); ++f) {
        auto* box = new QComboBox(this);
        // value gives an empty name when fewer object names than fields are passed.
        box->setObjectName(objectNames.value(f));
        box->setEnabled(false);
        auto* label = new QLabel(fields[f].name + QStringLiteral("列"), this);
        // The label is named after the box's name minus its first three characters, so a box
        // "cboArea" gets the label "lblArea".
        label->setObjectName(QStringLiteral("lbl") + objectNames.value(f).mid(3));
        label->setBuddy(box);
        // Each field takes a label column and a box column. With perRow 3, field 4 sits in row 1,
        // its label in column 2 and its box in column 3. Only box columns stretch.
        grid->addWidget(label, f / perRow, (f % perRow) * 2, Qt::AlignRight);
        grid->addWidget(box, f / perRow, (f % perRow) * 2 + 1);
        grid->setColumnStretch((f % perRow) * 2 + 1, 1);
        m_boxes << box;
        connect(box, &QComboBox::currentIndexChanged, this, &SheetSource::columnsChanged);
    }
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lblColumns"));
    m_note->setWordWrap(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(fileRow);
    outer->addLayout(grid);
    outer->addWidget(m_note);

    connect(m_browse, &QPushButton::clicked, this, &SheetSource::browse);
    connect(m_read, &QPushButton::clicked, this, &SheetSource::read);
    connect(m_file, &QLineEdit::returnPressed, this, &SheetSource::read);
}

QVector<int> SheetSource::columns() const
{
    QVector<int> chosen;
    for (QComboBox* box : m_boxes)
        chosen << (box->currentIndex() > 0 ? box->currentIndex() - 1 : -1);
    return chosen;
}

void SheetSource::browse()
{
    // The dialog opens in the folder of the path already typed, if there is one.
    const QString start = m_file->text().isEmpty() ? QString() : QFileInfo(m_file->text()).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("选择表格文件"), start,
        QStringLiteral("表格文件 (*.xlsx *.csv *.txt);;所有文件 (*)"));
    if (chosen.isEmpty())
        return;
    m_file->setText(chosen);
    read();
}

void SheetSource::clear()
{
    m_sheet = Sheet();
    for (QComboBox* box : m_boxes) {
        // Signals are blocked, so emptying the boxes is not reported as the clerk choosing a
        // column.
        const QSignalBlocker quiet(box);
        box->clear();
        box->setEnabled(false);
    }
    m_note->clear();
}

void SheetSource::read()
{
    // A refusal returns before clear, so the sheet already read and its chosen columns stay as
    // they were.
    if (m_mayReplace && !m_mayReplace())
        return;
    // Cleared before reading, so any failure below leaves no sheet and hasSheet is false.
    clear();
    const QString path = m_file->text().trimmed();
    if (path.isEmpty()) {
        modFunction::ShowMessage(QStringLiteral("请先输入或选择表格文件。"), 64, this);
        m_file->setFocus(Qt::OtherFocusReason);
        // sheetChanged is still emitted on failure, because the old sheet has just been dropped.
        emit sheetChanged();
        return;
    }
    QString error;
    Sheet sheet;
    bool read = false;
    {
        // The busy cursor covers only the file read and is gone before any message box shows.
        const BusyCursor busy;
        read = SheetFile::read(path, &sheet, &error);
    }
    // A file that reads but holds no rows counts as a failure too.
    if (!read || sheet.rows.isEmpty()) {
        modFunction::ShowMessage(
            QStringLiteral("读取表格失败:") + (read ? QStringLiteral("表格是空的") : error), 64, this);
        emit sheetChanged();
        return;
    }
    m_sheet = sheet;
    const QStringList headings = ColumnMatch::headings(m_sheet);
    QStringList ambiguous;
    const QVector<int> found = ColumnMatch::match(headings, m_fields, &ambiguous);
    QStringList choices {QStringLiteral("(无)")};
    for (int c = 0; c < headings.size(); ++c)
        choices << SheetFile::columnName(c) + QStringLiteral(": ") + shortHeading(headings[c]);
    for (int f = 0; f < m_boxes.size(); ++f) {
        const QSignalBlocker quiet(m_boxes[f]);
        m_boxes[f]->addItems(choices);
        // A field ColumnMatch did not find gets -1, which becomes index 0, "(无)".
        m_boxes[f]->setCurrentIndex(found[f] + 1);
        m_boxes[f]->setEnabled(true);
    }
    QString note
        = QStringLiteral("表中有 %1 行(不算标题行)。已按标题找到各列,请核对。").arg(m_sheet.rows.size() - 1);
    if (!ambiguous.isEmpty())
        note += QStringLiteral("有几列都像“%1”,请选择其中一列。").arg(ambiguous.join(QStringLiteral("”“")));
    m_note->setText(note);
    emit sheetChanged();
}

#include "moc_SheetSource.cpp"
