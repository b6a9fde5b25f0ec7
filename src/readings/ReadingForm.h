#pragma once

#include "ReadingSheet.h"

#include <ChildForm.h>

#include <QDate>
#include <QHash>
#include <optional>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QPushButton;
class ReadingModel;
class ReadingTable;
class UsrText;

// What the two readings windows share: the charge item, the date and the collector, the grid of
// the month's readings with their counts under it, and the save of all rows in one go with the
// month's question asked once. A window of its own says where the rows come from (a building's
// rooms, a sheet's lines) and puts its own fields in the first rows of the fields' grid.
class ReadingForm : public ChildForm
{
    Q_OBJECT
public:
    QComboBox* comSubject() const { return m_subject; }
    QDateEdit* DTPicker1() const { return m_date; }
    UsrText* UsrText1() const { return m_collector; }
    ReadingTable* dg() const { return m_grid; }
    ReadingModel* model() const { return m_model; }
    QLabel* lblCounts() const { return m_counts; }
    QPushButton* saveButton() const { return m_save; }

    bool Form_Load() override;
    // Readings typed (or warnings confirmed) that are not saved.
    bool hasUnsavedWork() const override;

protected:
    explicit ReadingForm(QWidget* parent = nullptr);

    // The grid of labelled fields at the top.
    QGridLayout* fields() const { return m_fields; }
    void addField(int row, int column, const QString& caption, const char* labelName, QWidget* field);
    // Makes the shared controls, the item, date and collector fields in this row of the grid.
    // Called once the window's own fields are made, so that Tab walks them first.
    void buildShared(int firstRow);

    // The rows for the item and date; nothing with the reason in *why when there are none to show.
    virtual std::optional<ReadingSheet> readRows(const ReadingItem& item, const QDate& date, QString* why)
        = 0;
    virtual bool showsLines() const = 0;
    // The key a row keeps across a reading again: its room, or its line in the sheet.
    virtual qlonglong rowKey(const ReadingRow& row) const = 0;

    // Reads the rows again. With entries kept, what was typed or confirmed for a row that was not
    // recorded stays.
    void reload(bool keepEntries = false);
    void clearRows(const QString& why);
    // Whether what was typed may be given up for other rows: asked when anything was typed.
    bool mayDiscard();
    // Puts a combo box's text back as it was, quietly.
    static void restoreText(QComboBox* combo, const QString& text);
    // What else names the rows shown (the building), and putting it back when the clerk keeps them.
    virtual QString sourceKey() const { return {}; }
    virtual void restoreSourceKey(const QString&) { }
    bool saveUnsavedWork() override;
    QString unsavedWorkQuestion() const override;
    // The item, the date or what sourceKey() names changed: the rows are read for them, unless the
    // clerk keeps what was typed, and then they are put back.
    void sourceChanged();

private:
    // True when every ready row was written.
    bool save();
    void showCounts();

    QGridLayout* m_fields;
    QComboBox* m_subject = nullptr;
    QDateEdit* m_date = nullptr;
    UsrText* m_collector = nullptr;
    ReadingTable* m_grid = nullptr;
    ReadingModel* m_model = nullptr;
    QLabel* m_counts = nullptr;
    QPushButton* m_save = nullptr;
    QHash<qlonglong, QPair<QString, bool>> m_keep;
    QString m_shownItem;
    QDate m_shownDate;
    QString m_shownKey;
};
