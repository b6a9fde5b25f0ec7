#pragma once

#include <QStyledItemDelegate>
#include <functional>

class RecordsetModel;

// The editors of the list of users. Only the password column opens one: it starts empty, shows
// what is typed as "*", and hands on only a password that was typed; a cell entered and left
// without typing hands on nothing. The name and level columns open no editor, since names and
// levels are not changed in the list.
class UserGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Receives the row and the typed password, while the grid commits the cell.
    using PasswordTyped = std::function<void(int row, const QString& password)>;

    UserGridDelegate(RecordsetModel* model, PasswordTyped passwordTyped, QObject* parent = nullptr);

    bool isPasswordColumn(int column) const;

    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    RecordsetModel* m_model;
    PasswordTyped m_passwordTyped;
};
