#pragma once

#include <ChildForm.h>
#include <Recordset.h>

#include <QDate>
#include <QVector>

class QLabel;
class QPushButton;
class QTableView;
class RecordsetModel;

// The review of lower readings (读数核对), a super administrator's: every meter reading below the
// one before that is not marked as a new meter's, which the ledger bills below nothing and credits
// to the household's balance. Each is listed with its household, item, month, the reading and the
// one before; "标为换表" marks the chosen one as a new meter's first reading (refused, in the
// database's own words, when that would move a paid charge or the month is closed), and the list
// is read again.
class frmReadingReview : public ChildForm
{
    Q_OBJECT
public:
    explicit frmReadingReview(QWidget* parent = nullptr);
    ~frmReadingReview() override;

    bool Form_Load() override;

    QTableView* dg() const { return m_grid; }
    QPushButton* markButton() const { return m_mark; }
    QPushButton* queryButton() const { return m_query; }
    QLabel* lblCount() const { return m_count; }

    // One reading to review.
    struct Lower
    {
        qint64 charge = 0;
        QString building;
        QString room;
        QString number;
        QString name;
        QString item;
        QDate day;
        QString reading;
        QString previous;
        qint64 credit = 0; // cents
    };
    const QVector<Lower>& listed() const { return m_listed; }

private:
    void buildControls();
    bool query();
    void markChosen();

    QTableView* m_grid;
    RecordsetModel* m_model;
    QPushButton* m_mark;
    QPushButton* m_query;
    QLabel* m_count;
    RecordsetPtr m_rs;
    QVector<Lower> m_listed;
};
