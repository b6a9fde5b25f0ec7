#include <ChineseTexts.h>
#include <DatePicker.h>
#include <EnterMovesOn.h>
#include <EnterPressesButtons.h>
#include <TestPrograms.h>
#include <UsrText.h>
#include <WholeTexts.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

bool hasChinese(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

} // namespace

// What every window of the program shares of keys and language, installed as the program
// installs it: Enter on a focused button presses it, Enter in a combo box or a date picker moves
// on, and Qt's own texts (editing menus, calendars, standard buttons) are Chinese.
class tst_Desk : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;

private slots:
    void initTestCase()
    {
        QVERIFY(ChineseTexts::install());
        EnterPressesButtons::install();
        EnterPressesButtons::install(); // a second install changes nothing: one press, one click
        WholeTexts::install();
    }

    // A text far longer than a line edit keeps by itself, pasted into the program's own field and
    // into an editable combo box: held whole, never cut without a word.
    void pastedTextIsHeldWhole()
    {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        auto* field = new UsrText(m_window.get());
        auto* combo = new QComboBox(m_window.get());
        combo->setEditable(true);
        layout->addWidget(field);
        layout->addWidget(combo);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QString remark(100000, QChar(0x5907));
        QGuiApplication::clipboard()->setText(remark);
        for (QLineEdit* edit : {field->txtText1(), combo->lineEdit()}) {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(edit->text().size(), remark.size());
        }
        QCOMPARE(field->text(), remark);
    }

    void cleanup() { m_window.reset(); }

    void enterOnAFocusedButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("clicks");
        QTest::newRow("push button, Enter") << "push" << int(Qt::Key_Return) << 0 << 1;
        QTest::newRow("push button, keypad Enter")
            << "push" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("push button, Space as ever") << "push" << int(Qt::Key_Space) << 0 << 1;
        QTest::newRow("push button, Ctrl+Enter")
            << "push" << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
        QTest::newRow("tool button, Enter") << "tool" << int(Qt::Key_Return) << 0 << 1;
        QTest::newRow("push button in a dialog, Enter once") << "dialog" << int(Qt::Key_Return) << 0 << 1;
        QTest::newRow("check box, no button to a clerk") << "check" << int(Qt::Key_Return) << 0 << 0;
    }

    void enterOnAFocusedButton()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, clicks);
        if (kind == QLatin1String("dialog"))
            m_window = std::make_unique<QDialog>();
        else
            m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        layout->addWidget(new QLineEdit);
        QAbstractButton* button = nullptr;
        if (kind == QLatin1String("tool")) {
            auto* tool = new QToolButton;
            tool->setText(QStringLiteral("工具"));
            tool->setFocusPolicy(Qt::StrongFocus);
            button = tool;
        } else if (kind == QLatin1String("check")) {
            button = new QCheckBox(QStringLiteral("按读表或面积计费"));
        } else {
            button = new QPushButton(QStringLiteral("录入"));
        }
        layout->addWidget(button);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        int clicked = 0;
        connect(button, &QAbstractButton::clicked, this, [&clicked] { ++clicked; });
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());

        QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(clicked, clicks);
    }

    void enterOnAButtonWithoutFocusPressesNothing()
    {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        auto* field = new QLineEdit;
        auto* button = new QPushButton(QStringLiteral("录入"));
        layout->addWidget(field);
        layout->addWidget(button);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        int clicked = 0;
        connect(button, &QAbstractButton::clicked, this, [&clicked] { ++clicked; });
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        // Sent to the button while another control holds the focus.
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(clicked, 0);
    }

    // Enter in a combo box or a date picker moves on to the next field, past the picker's parts,
    // and never into another window.
    void enterMovesOnPastEveryPart()
    {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        auto* combo = new QComboBox;
        combo->setEditable(true);
        combo->addItems({QStringLiteral("男"), QStringLiteral("女")});
        auto* date = new DatePicker;
        date->setValue(QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
        auto* empty = new DatePicker;
        auto* last = new QLineEdit;
        layout->addWidget(combo);
        layout->addWidget(date);
        layout->addWidget(empty);
        layout->addWidget(last);
        for (QWidget* field : std::initializer_list<QWidget*> {combo, date, empty})
            EnterMovesOn::install(field);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

        combo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), date->checkBox());
        // From the date picker's tick box and from its date alike, on to the next picker.
        date->dateEdit()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), empty->checkBox());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), last);
        // What was typed stays where it was typed; Enter typed nothing.
        QCOMPARE(combo->currentText(), QStringLiteral("男"));
        QCOMPARE(date->dateTime(), QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
    }

    void editingMenuIsChinese()
    {
        QLineEdit field(QStringLiteral("120"));
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator())
                texts << action->text();
        }
        QVERIFY(texts.size() >= 7);
        for (const QString& text : std::as_const(texts))
            QVERIFY2(hasChinese(text), qPrintable(texts.join(QLatin1Char('|'))));
    }

    void calendarIsChinese()
    {
        QDateTimeEdit edit(QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
        edit.setCalendarPopup(true);
        QCalendarWidget* calendar = edit.calendarWidget();
        QVERIFY(calendar);
        QCOMPARE(calendar->locale(), ChineseTexts::locale());
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QVERIFY2(hasChinese(month->text()), qPrintable(month->text()));
        // The day names over the columns, and the month list of the month button.
        for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
            QVERIFY(hasChinese(calendar->locale().dayName(day, QLocale::ShortFormat)));
        QVERIFY(month->menu());
        for (const QAction* action : month->menu()->actions())
            QVERIFY2(hasChinese(action->text()), qPrintable(action->text()));
    }

    // The file dialog's list (保存为PDF文件) names the kind of each entry in its type column; a
    // folder is 文件夹 there, as in the rest of the dialog.
    void fileKindsAreChinese()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("收据")));
        QFileSystemModel model;
        const QModelIndex root = model.setRootPath(dir.path());
        QTRY_COMPARE(model.rowCount(root), 1);
        const QModelIndex folder = model.index(0, 2, root);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("类型"));
        QCOMPARE(folder.data().toString(), QStringLiteral("文件夹"));
        QCOMPARE(model.type(model.index(0, 0, root)), QStringLiteral("文件夹"));
    }

    void standardButtonsAreChinese()
    {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes
            | QDialogButtonBox::No | QDialogButtonBox::Close);
        for (const QAbstractButton* button : box.buttons())
            QVERIFY2(hasChinese(button->text()), qPrintable(button->text()));
    }
};

ESTATE_TEST_MAIN(tst_desk, tst_Desk)
#include "tst_desk.moc"
