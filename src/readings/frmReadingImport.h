#pragma once

#include "ReadingForm.h"
#include "ReadingImport.h"

class QPushButton;
class SheetSource;

// 导入读数: a meter reader's sheet (.xlsx or .csv) read in, its columns found by their headings and
// confirmed by the clerk, its lines shown in the readings grid with the same checks and saved in
// one go. A line naming no known room is listed, never guessed.
class frmReadingImport : public ReadingForm
{
    Q_OBJECT
public:
    explicit frmReadingImport(QWidget* parent = nullptr);

    SheetSource* source() const { return m_source; }
    // "按这些列检查": the columns as the boxes show them are taken, and the lines shown.
    QPushButton* checkButton() const { return m_check; }

    // The lines read from the sheet and not saved yet count as typed: closing asks about them.
    bool hasUnsavedWork() const override;

protected:
    std::optional<ReadingSheet> readRows(const ReadingItem& item, const QDate& date, QString* why) override;
    bool showsLines() const override { return true; }
    qlonglong rowKey(const ReadingRow& row) const override { return row.line; }

private:
    void sheetChanged();
    void confirmColumns();

    SheetSource* m_source;
    QPushButton* m_check;
    std::optional<ReadingImport::Columns> m_columns; // confirmed by the clerk
};
