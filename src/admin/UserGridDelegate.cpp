/*
 * Gives the user list its cell editors. For each column it asks the model which recordset field
 * that column shows, and only the password field gets an editor. On commit, the editor's typed
 * text goes with its row to the callback given at construction, and nothing is written to the
 * model.
 */
#include "UserGridDelegate.h"

#include <PasswordBox.h>
#include <RecordsetModel.h>

#include <QLineEdit>

UserGridDelegate::UserGridDelegate(RecordsetModel* model, PasswordTyped passwordTyped, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_passwordTyped(std::move(passwordTyped))
{
}

bool UserGridDelegate::isPasswordColumn(int column) const
{
    const RecordsetPtr rs = m_model->recordset();
    const int field = m_model->fieldOfColumn(column);
    // With no recordset or an unmapped column (field -1), no column is a password column, so no
    // cell opens an editor.
    return rs && field >= 0
        && rs->fieldName(field).compare(QLatin1String("PassWord"), Qt::CaseInsensitive) == 0;
}

QWidget* UserGridDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (!isPasswordColumn(index.column()))
        return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("txtNewPassword"));
    editor->setAccessibleName(QStringLiteral("新密码"));
    PasswordBox::mask(editor);
    editor->setPlaceholderText(QStringLiteral("输入新密码"));
    editor->setFrame(false);
    return editor;
}

void UserGridDelegate::setEditorData(QWidget*, const QModelIndex&) const
{
    // The editor starts empty: the cell holds only the mask, which is nobody's password.
}

void UserGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* box = qobject_cast<QLineEdit*>(editor);
    // The grid commits on Enter, Tab and every loss of focus, typed into or not.
    if (!box || !box->isModified() || !m_passwordTyped)
        return;
    const QString typed = box->text();
    // Clearing the flag means a second commit of the same editor, such as Enter followed by the
    // loss of focus, hands the password on only once.
    box->setModified(false);
    m_passwordTyped(index.row(), typed);
}

#include "moc_UserGridDelegate.cpp"
