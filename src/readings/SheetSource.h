#pragma once

#include <ColumnMatch.h>
#include <Sheet.h>

#include <QList>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// Where a sheet to import comes from and which of its columns are which: the file (typed, or
// chosen with "浏览..."), "读取" to read it, and a box per field holding the column found by its
// heading, which the clerk checks and may change before the rows are shown.
class SheetSource : public QWidget
{
    Q_OBJECT
public:
    // A box per field, named by the object name given for it, so many to a row.
    SheetSource(const QList<ColumnField>& fields, const QStringList& objectNames, int perRow,
        QWidget* parent = nullptr);

    QLineEdit* txtFile() const { return m_file; }
    QPushButton* browseButton() const { return m_browse; }
    QPushButton* readButton() const { return m_read; }
    QComboBox* columnBox(int field) const { return m_boxes[field]; }
    QLabel* lblColumns() const { return m_note; }

    bool hasSheet() const { return !m_sheet.rows.isEmpty(); }
    const Sheet& sheet() const { return m_sheet; }
    // The column chosen for each field, -1 for none.
    QVector<int> columns() const;
    // Asked before another sheet replaces the one read: false keeps it.
    void setMayReplace(std::function<bool()> mayReplace) { m_mayReplace = std::move(mayReplace); }

signals:
    // A sheet was read, or the one read was dropped.
    void sheetChanged();
    // The clerk chose another column for a field.
    void columnsChanged();

private:
    void browse();
    void read();
    void clear();

    QList<ColumnField> m_fields;
    QLineEdit* m_file;
    QPushButton* m_browse;
    QPushButton* m_read;
    QVector<QComboBox*> m_boxes;
    QLabel* m_note;
    Sheet m_sheet;
    std::function<bool()> m_mayReplace;
};
