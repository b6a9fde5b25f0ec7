#pragma once

#include "ReadingForm.h"

class QComboBox;

// 抄表录入: a building's month of one charge item in one grid, every room with its resident, the
// readings typed one after another and saved in one go. A fixed item charges every household of
// the building with one press.
class frmReadings : public ReadingForm
{
    Q_OBJECT
public:
    explicit frmReadings(QWidget* parent = nullptr);

    QComboBox* comCategory() const { return m_building; }

    bool Form_Load() override;

protected:
    std::optional<ReadingSheet> readRows(const ReadingItem& item, const QDate& date, QString* why) override;
    bool showsLines() const override { return false; }
    // A shared meter's row has no room: its meter tells it apart.
    qlonglong rowKey(const ReadingRow& row) const override
    {
        return row.sharedMeter ? -row.sharedMeter : row.roomId;
    }
    QString sourceKey() const override;
    void restoreSourceKey(const QString& building) override;

private:
    QComboBox* m_building;
};
