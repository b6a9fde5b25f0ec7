/*
 * Tests the validated text field as it sits in a window between two ordinary line edits. It
 * reaches the inner line edit through txtText1() and drives it with key and mouse events. init
 * builds that three-field window and makes it active, because focus and Enter handling need an
 * active window; cleanup destroys it and clears the clipboard. The tests cover: how isStyle
 * chooses between moving on or staying on Enter and whether entering selects all; focus colouring;
 * digits-only filtering and its refusal box; the KeyPress code the host may rewrite; the forwarded
 * key and mouse events; the minimum height; properties reaching the inner box; reading and writing
 * design values; and the required-field check.
 */
#include <FakeSeams.h>
#include <TestPrograms.h>
#include <Twips.h>
#include <Numbers.h>
#include <UsrText.h>
#include <modFunction.h>

#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// The validated text field as a window uses it: placed between two other fields, focused and typed
// into by the keyboard.
class tst_UsrText : public QObject
{
    Q_OBJECT

    Fakes m_fakes {};
    // Owns the window; the three fields become its children through the layout and go with it in
    // cleanup.
    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_before = nullptr;
    UsrText* m_field = nullptr;
    QLineEdit* m_after = nullptr;

    // The inner line edit that holds focus, selection and palette; most checks look here rather
    // than at the UsrText itself.
    QLineEdit* box() const { return m_field->txtText1(); }

    // The active colour the application palette gives line edits, used as the expected value once
    // the field falls back to system colours.
    static QColor systemColor(QPalette::ColorRole role)
    {
        return QApplication::palette("QLineEdit").color(QPalette::Active, role);
    }

    // Types one character the way the keyboard does; \b is Backspace, \r Enter, the other control
    // characters Ctrl with their letter (\x01 Ctrl+A, \x03 Ctrl+C, \x16 Ctrl+V), and a full-width
    // character comes as a Chinese input method in full-width mode sends it, as a key of its own.
    static void type(QWidget* target, const QString& keys)
    {
        // The order of the tests matters: 8 and 13 are checked before the 1 to 26 Ctrl range that
        // also contains them. Characters from 128 up are sent with their own code as key and text;
        // anything else goes through toLatin1, so only ASCII belongs in the last branch.
        for (const QChar c : keys) {
            const char16_t u = c.unicode();
            if (u == 8)
                QTest::keyClick(target, Qt::Key_Backspace);
            else if (u == 13)
                QTest::keyClick(target, Qt::Key_Return);
            else if (u >= 1 && u <= 26)
                QTest::keyClick(target, Qt::Key(Qt::Key_A + u - 1), Qt::ControlModifier);
            else if (u >= 128)
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key(u), QString(c), Qt::NoModifier);
            else
                QTest::keyClick(target, c.toLatin1());
        }
    }

    // Keeps only the Plain kind of dialog, the refusal boxes, and leaves out other kinds the fakes
    // record.
    QList<FakeDialogs::Shown> refusalBoxes() const
    {
        QList<FakeDialogs::Shown> out;
        for (const auto& shown : m_fakes.dialogs->shown) {
            if (shown.kind == FakeDialogs::Shown::Plain)
                out << shown;
        }
        return out;
    }

private slots:
    void init()
    {
        m_fakes = Fakes::install();
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setSizeConstraint(QLayout::SetNoConstraint); // the offscreen screen takes no size hints
        m_before = new QLineEdit(QStringLiteral("before"));
        m_field = new UsrText;
        m_after = new QLineEdit(QStringLiteral("after"));
        layout->addWidget(m_before);
        layout->addWidget(m_field);
        layout->addWidget(m_after);
        m_window->show();
        // Keyboard focus only lands in an active window, hence the activation and the wait before
        // any test types.
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        // Clears the clipboard so text copied in one row cannot be pasted in another.
        QApplication::clipboard()->clear();
    }

    // Styles 0 and 2 move focus on to the next field when Enter is pressed; 1 and any other value
    // keep it in the box.
    void enterMovesOnByStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("movesOn");
        QTest::newRow("0 moves on") << 0 << true;
        QTest::newRow("1 stays") << 1 << false;
        QTest::newRow("2 moves on") << 2 << true;
        QTest::newRow("any other stays") << 7 << false;
    }

    void enterMovesOnByStyle()
    {
        QFETCH(int, style);
        QFETCH(bool, movesOn);
        m_field->setIsStyle(style);
        m_field->setText(QStringLiteral("12"));
        QStringList events;
        // The field is the context object, so these connections go with the field; the lambdas
        // capture the local list by reference.
        connect(m_field, &UsrText::EnterClick, m_field, [&] { events << QStringLiteral("EnterClick"); });
        connect(m_field, &UsrText::KeyPress, m_field,
            [&](short& code) { events << QStringLiteral("KeyPress %1").arg(code); });
        m_field->setFocus();
        QVERIFY(box()->hasFocus());

        // processEvents lets posted events run before focus is checked.
        QTest::keyClick(box(), Qt::Key_Return);
        QCoreApplication::processEvents();

        // In every style EnterClick comes before KeyPress 13, and Enter leaves the text unchanged.
        QCOMPARE(events, QStringList({QStringLiteral("EnterClick"), QStringLiteral("KeyPress 13")}));
        QCOMPARE(m_after->hasFocus(), movesOn);
        QCOMPARE(box()->hasFocus(), !movesOn);
        QCOMPARE(m_field->text(), QStringLiteral("12"));
    }

    // The Enter that moves on is the field's own; one that does not is the dialog's as usual.
    void enterInADialog_data()
    {
        // When the field moves on, Enter goes to the password box and the default button stays
        // unpressed; when it stays, the dialog's default button gets the Enter.
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("defaultButtonPressed");
        QTest::newRow("moves on") << 2 << false;
        QTest::newRow("stays") << 1 << true;
    }

    void enterInADialog()
    {
        QFETCH(int, style);
        QFETCH(bool, defaultButtonPressed);
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        auto* field = new UsrText;
        auto* password = new QLineEdit;
        auto* login = new QPushButton(QStringLiteral("登陆"));
        // The default button is what a Return the field does not consume would press.
        login->setDefault(true);
        layout->addWidget(field);
        layout->addWidget(password);
        layout->addWidget(login);
        field->setIsStyle(style);
        bool pressed = false;
        connect(login, &QPushButton::clicked, &dialog, [&] { pressed = true; });
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        field->setFocus();

        QTest::keyClick(field->txtText1(), Qt::Key_Return);
        QCoreApplication::processEvents();

        QCOMPARE(pressed, defaultButtonPressed);
        if (!defaultButtonPressed)
            QVERIFY(password->hasFocus());
    }

    // Styles 1 and 2 select the whole text on entry; 0 and other values select nothing.
    void selectionOnEntry_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("selected");
        QTest::newRow("0 selects nothing") << 0 << QString();
        QTest::newRow("1 selects all") << 1 << QStringLiteral("1号楼");
        QTest::newRow("2 selects all") << 2 << QStringLiteral("1号楼");
        QTest::newRow("any other selects nothing") << 5 << QString();
    }

    void selectionOnEntry()
    {
        QFETCH(int, style);
        QFETCH(QString, selected);
        m_field->setIsStyle(style);
        m_field->setText(QStringLiteral("1号楼"));
        m_before->setFocus();

        // Entry by Tab; the second half repeats the entry with OtherFocusReason and expects the
        // same selection.
        QTest::keyClick(m_before, Qt::Key_Tab);

        QVERIFY(box()->hasFocus());
        QCOMPARE(box()->selectedText(), selected);
        // Entering by the window's own choice does the same.
        m_after->setFocus();
        // Leaving the field drops the selection, so the next check sees a selection made fresh on
        // entry.
        QVERIFY(!box()->hasSelectedText());
        m_field->setFocus(Qt::OtherFocusReason);
        QCOMPARE(box()->selectedText(), selected);
    }

    // With colouring on, the focused base is (236, 231, 222) and backColor afterwards reads
    // SystemWindowBackground; with it off, the field keeps the red set below.
    void focusColour_data()
    {
        QTest::addColumn<bool>("colouring");
        QTest::addColumn<QColor>("whileFocused");
        QTest::addColumn<quint32>("backColorAfter");
        QTest::newRow("on") << true << QColor(236, 231, 222) << UsrText::SystemWindowBackground;
        QTest::newRow("off") << false << QColor(Qt::red) << quint32(0x0000FF);
    }

    void focusColour()
    {
        QFETCH(bool, colouring);
        QFETCH(QColor, whileFocused);
        QFETCH(quint32, backColorAfter);
        m_field->setIsChangeColorGetFocus(colouring);
        // 0x0000FF has the red in its low byte and shows as red (see
        // displayPropertiesReachTheBox).
        m_field->setBackColor(0x0000FF);

        m_field->setFocus();
        QCOMPARE(box()->palette().color(QPalette::Base), whileFocused);
        m_after->setFocus();

        // Once the colouring has run the field shows the desktop's background, not the red it had.
        QCOMPARE(m_field->backColor(), backColorAfter);
        QCOMPARE(box()->palette().color(QPalette::Base),
            colouring ? systemColor(QPalette::Base) : QColor(Qt::red));
    }

    // A message box or another program taking the focus for a while is no new entry: a selection the
    // user removed stays removed, so that the next digit is not typed over the whole text.
    void returningToTheWindowKeepsTheEntry()
    {
        // In the default style, focusing selects the whole text; moving the cursor to the end
        // removes that selection before the window loses activation.
        m_field->setText(QStringLiteral("123"));
        m_field->setFocus();
        QCOMPARE(box()->selectedText(), QStringLiteral("123"));
        box()->setCursorPosition(3);

        // Another window takes activation and gives it back; this must not count as a new entry,
        // so there is no reselect and the focus colour stays.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

        QVERIFY(box()->hasFocus());
        QVERIFY(!box()->hasSelectedText());
        QCOMPARE(box()->palette().color(QPalette::Base), QColor(236, 231, 222));
        // With no selection, '4' is appended to "123" instead of replacing it.
        QTest::keyClick(box(), '4');
        QCOMPARE(m_field->text(), QStringLiteral("1234"));
    }

    // Each row: digits-only flag, initial text, keys written in type()'s notation, expected text,
    // expected number of refusal boxes, and clipboard text (empty means "abc").
    void digitsOnly_data()
    {
        QTest::addColumn<bool>("digitsOnly");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("refusals");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("minus") << true << QString() << QStringLiteral("-") << QString() << 1 << QString();
        QTest::newRow("letter") << true << QString() << QStringLiteral("a") << QString() << 1 << QString();
        QTest::newRow("space") << true << QString() << QStringLiteral(" ") << QString() << 1 << QString();
        // Editing keys are no typed characters: they do what they do, without the refusal.
        QTest::newRow("ctrl+v pastes as the menu does")
            << true << QStringLiteral("7") << QStringLiteral("\x16") << QStringLiteral("7abc") << 0
            << QString();
        // Ctrl+A then Ctrl+C copies and leaves the text unchanged.
        QTest::newRow("ctrl+a, ctrl+c") << true << QStringLiteral("12") << QStringLiteral("\x01\x03")
                                        << QStringLiteral("12") << 0 << QString();
        // The literal is split in two so that the hex escape stops after 01 and does not swallow
        // the 5 as a further hex digit.
        QTest::newRow("ctrl+a selects: the next digit replaces") << true << QStringLiteral("12")
                                                                 << QStringLiteral("\x01"
                                                                                   "5")
                                                                 << QStringLiteral("5") << 0 << QString();
        // Ctrl+A and Ctrl+X cut everything; Ctrl+Z restores "12".
        QTest::newRow("ctrl+x, ctrl+z") << true << QStringLiteral("12") << QStringLiteral("\x01\x18\x1a")
                                        << QStringLiteral("12") << 0 << QString();
        // Full-width digits pasted from the clipboard arrive as ASCII digits.
        QTest::newRow("ctrl+v pastes full-width digits as digits")
            << true << QStringLiteral("7") << QStringLiteral("\x16") << QStringLiteral("7120") << 0
            << QStringLiteral("１２０");
        // Full-width digits and points from a Chinese input method are the digits they show.
        QTest::newRow("full-width digits")
            << true << QString() << QStringLiteral("１２０") << QStringLiteral("120") << 0 << QString();
        QTest::newRow("full-width point")
            << true << QString() << QStringLiteral("８５．５") << QStringLiteral("85.5") << 0 << QString();
        // The full-width letter is refused with one box; the digits on either side are kept.
        QTest::newRow("full-width letter refused")
            << true << QString() << QStringLiteral("１ａ２") << QStringLiteral("12") << 1 << QString();
        QTest::newRow("full-width digits kept as typed when not digits-only")
            << false << QString() << QStringLiteral("３号") << QStringLiteral("３号") << 0 << QString();
        QTest::newRow("digits around a letter")
            << true << QString() << QStringLiteral("1a2") << QStringLiteral("12") << 1 << QString();
        // Points are not counted, so "1.2.3" is accepted as typed.
        QTest::newRow("several points")
            << true << QString() << QStringLiteral("1.2.3") << QStringLiteral("1.2.3") << 0 << QString();
        QTest::newRow("backspace") << true << QStringLiteral("12") << QStringLiteral("\b")
                                   << QStringLiteral("1") << 0 << QString();
        QTest::newRow("enter") << true << QStringLiteral("12") << QStringLiteral("\r") << QStringLiteral("12")
                               << 0 << QString();
        QTest::newRow("anything when not digits-only")
            << false << QString() << QStringLiteral("a- ") << QStringLiteral("a- ") << 0 << QString();
        QTest::newRow("ctrl+v when not digits-only")
            << false << QString() << QStringLiteral("\x16") << QStringLiteral("abc") << 0 << QString();
    }

    void digitsOnly()
    {
        QFETCH(bool, digitsOnly);
        QFETCH(QString, initial);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(int, refusals);
        QFETCH(QString, clipboard);
        // Rows without a clipboard value paste "abc"; in digits-only mode this still yields
        // "7abc", because pasting is not refused as typing is.
        QApplication::clipboard()->setText(clipboard.isEmpty() ? QStringLiteral("abc") : clipboard);
        m_field->setIsNumber(digitsOnly);
        m_field->setText(initial);
        m_field->setFocus();
        // Cursor at the end, so typed keys append to the initial text.
        box()->setCursorPosition(initial.size());
        QList<int> seen;
        connect(m_field, &UsrText::KeyPress, m_field, [&](short& code) { seen << code; });

        type(box(), keys);

        QCOMPARE(m_field->text(), expected);
        // The host sees every character typed, the refused ones too, Ctrl+V as 22, and in a
        // digits-only field a full-width digit as the digit; codes are 16 bits, as the host's are.
        QList<int> typed;
        // Builds the expected codes from the same keys; for example, "\x16" gives 22, and in
        // digits-only mode the conversion is applied before the cast to short.
        for (const QChar c : keys)
            typed << static_cast<short>((digitsOnly ? Numbers::normalized(c) : c).unicode());
        QCOMPARE(seen, typed);
        const auto shown = refusalBoxes();
        QCOMPARE(shown.size(), refusals);
        for (const auto& refusal : shown)
            QCOMPARE(refusal.prompt, QStringLiteral("该控件只能允许输入数字"));
        // The total equals the refusal count, so no other dialog kind was shown.
        QCOMPARE(m_fakes.dialogs->shown.size(), refusals); // nothing through the common message box
    }

    // The KeyPress handler overwrites the code: 0 swallows the key, 8 acts as Backspace. The
    // digits-only check applies to the replacement, so 'a' made '1' is accepted and '1' made 'x'
    // is refused with one box.
    void hostChangesTheCharacter_data()
    {
        QTest::addColumn<bool>("digitsOnly");
        QTest::addColumn<char>("typed");
        QTest::addColumn<int>("replacement");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("refusals");
        QTest::newRow("upper-cased") << false << 'a' << int('A') << QStringLiteral("A") << 0;
        QTest::newRow("swallowed") << false << 'a' << 0 << QString() << 0;
        QTest::newRow("swallowed in digits-only") << true << 'a' << 0 << QString() << 0;
        QTest::newRow("letter made a digit") << true << 'a' << int('1') << QStringLiteral("1") << 0;
        QTest::newRow("digit made a letter") << true << '1' << int('x') << QString() << 1;
        QTest::newRow("made a backspace") << false << 'a' << 8 << QStringLiteral("1") << 0;
    }

    void hostChangesTheCharacter()
    {
        QFETCH(bool, digitsOnly);
        QFETCH(char, typed);
        QFETCH(int, replacement);
        QFETCH(QString, expected);
        QFETCH(int, refusals);
        m_field->setIsNumber(digitsOnly);
        // Only the Backspace row needs text to delete.
        m_field->setText(replacement == 8 ? QStringLiteral("12") : QString());
        m_field->setFocus();
        box()->setCursorPosition(m_field->text().size());
        // The code arrives by reference, so the handler's value is the one the field goes on to
        // apply.
        connect(m_field, &UsrText::KeyPress, m_field, [&](short& code) { code = short(replacement); });

        QTest::keyClick(box(), typed);

        QCOMPARE(m_field->text(), expected);
        QCOMPARE(refusalBoxes().size(), refusals);
    }

    // What the host's handlers receive from the box: key codes with the shift state, mouse buttons
    // with positions in twips, and clicks.
    void eventsFromTheBox()
    {
        QStringList events;
        // Builds a key handler that records the signal name, the code and the shift state.
        const auto key = [&events](const char* name) {
            return [&events, name](short& code, short& shift) {
                events << QStringLiteral("%1 %2 %3").arg(name).arg(code).arg(shift);
            };
        };
        // Builds a mouse handler that records button, shift and the x and y positions in twips.
        const auto mouse = [&events](const char* name) {
            return [&events, name](short& button, short& shift, float& x, float& y) {
                events << QStringLiteral("%1 %2 %3 %4 %5").arg(name).arg(button).arg(shift).arg(x).arg(y);
            };
        };
        connect(m_field, &UsrText::KeyDown, m_field, key("KeyDown"));
        connect(m_field, &UsrText::KeyUp, m_field, key("KeyUp"));
        connect(m_field, &UsrText::KeyPress, m_field,
            [&](short& code) { events << QStringLiteral("KeyPress %1").arg(code); });
        connect(m_field, &UsrText::MouseDown, m_field, mouse("MouseDown"));
        connect(m_field, &UsrText::MouseUp, m_field, mouse("MouseUp"));
        connect(m_field, &UsrText::Click, m_field, [&] { events << QStringLiteral("Click"); });
        connect(m_field, &UsrText::DblClick, m_field, [&] { events << QStringLiteral("DblClick"); });
        m_field->setFocus();

        // Shift+A gives KeyDown 16 with shift 1, then 65; the final KeyUp 16 reports shift 0
        // because Shift is already released.
        QTest::keyClick(box(), 'A', Qt::ShiftModifier);
        QTest::keyClick(box(), Qt::Key_Delete);
        // The expected positions are 10 and 6 pixels converted to twips with the box's metrics,
        // formatted the same way as the handler's floats.
        const QString x = QString::number(Twips::fromPixelsX(10, box()));
        const QString y = QString::number(Twips::fromPixelsY(6, box()));
        // A right click with Ctrl reports button 2 and shift 2 and produces no Click; only the
        // left click below is followed by Click.
        QTest::mouseClick(box(), Qt::RightButton, Qt::ControlModifier, QPoint(10, 6));
        QTest::mouseClick(box(), Qt::LeftButton, {}, QPoint(10, 6));

        QCOMPARE(events,
            QStringList({
                QStringLiteral("KeyDown 16 1"),
                QStringLiteral("KeyDown 65 1"),
                QStringLiteral("KeyPress 65"),
                QStringLiteral("KeyUp 65 1"),
                QStringLiteral("KeyUp 16 0"),
                QStringLiteral("KeyDown 46 0"), // Delete types no character
                QStringLiteral("KeyUp 46 0"),
                QStringLiteral("MouseDown 2 2 %1 %2").arg(x, y),
                QStringLiteral("MouseUp 2 2 %1 %2").arg(x, y),
                QStringLiteral("MouseDown 1 0 %1 %2").arg(x, y),
                QStringLiteral("MouseUp 1 0 %1 %2").arg(x, y),
                QStringLiteral("Click"),
            }));

        // A double click gives exactly one DblClick and at most one Click.
        events.clear();
        QTest::mouseDClick(box(), Qt::LeftButton, {}, QPoint(10, 6));
        QCOMPARE(events.count(QStringLiteral("DblClick")), 1);
        QVERIFY(events.count(QStringLiteral("Click")) <= 1);
    }

    // Heights in twips: anything below 300 is raised to 300, and taller heights are kept.
    void minimumHeight_data()
    {
        QTest::addColumn<int>("laidOut");
        QTest::addColumn<int>("shown");
        QTest::newRow("too low") << 200 << 300;
        QTest::newRow("minimum") << 300 << 300;
        QTest::newRow("higher") << 600 << 600;
    }

    void minimumHeight()
    {
        QFETCH(int, laidOut);
        QFETCH(int, shown);
        QWidget window;
        auto* field = new UsrText(&window);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The inner box fills the field both after setGeometry and after a later resize.
        field->setGeometry(10, 10, 150, Twips::toPixelsY(laidOut, field));

        QCOMPARE(field->height(), Twips::toPixelsY(shown, field));
        QCOMPARE(field->txtText1()->geometry(), field->rect());
        field->resize(230, field->height() + 7);
        QCOMPARE(field->txtText1()->geometry(), field->rect());
    }

    // The low byte is red and the high byte blue. The named constants map to the focus colour or
    // to the system base and text colours.
    void displayPropertiesReachTheBox_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QColor>("shown");
        QTest::addColumn<int>("role");
        const QColor base = systemColor(QPalette::Base);
        const QColor text = systemColor(QPalette::Text);
        QTest::newRow("red in the low byte")
            << QByteArray("BackColor") << quint32(0x0000FF) << QColor(255, 0, 0) << int(QPalette::Base);
        QTest::newRow("blue in the high byte")
            << QByteArray("BackColor") << quint32(0xFF0000) << QColor(0, 0, 255) << int(QPalette::Base);
        QTest::newRow("focus colour value") << QByteArray("BackColor") << UsrText::DefaultFocusColor
                                            << QColor(236, 231, 222) << int(QPalette::Base);
        QTest::newRow("window background")
            << QByteArray("BackColor") << UsrText::SystemWindowBackground << base << int(QPalette::Base);
        QTest::newRow("text colour") << QByteArray("ForeColor") << quint32(0x008000) << QColor(0, 128, 0)
                                     << int(QPalette::Text);
        QTest::newRow("window text") << QByteArray("ForeColor") << UsrText::SystemWindowText << text
                                     << int(QPalette::Text);
    }

    void displayPropertiesReachTheBox()
    {
        QFETCH(QByteArray, property);
        QFETCH(quint32, value);
        QFETCH(QColor, shown);
        QFETCH(int, role);
        // A different value is set first, so the checked set is a real change.
        m_field->setProperty(property.constData(), QVariant::fromValue(0x123456u));
        // setProperty returns true only for a declared property, so this also shows BackColor and
        // ForeColor are declared ones.
        QVERIFY(m_field->setProperty(property.constData(), QVariant::fromValue(value)));
        QCOMPARE(m_field->property(property.constData()).value<quint32>(), value);
        QCOMPARE(box()->palette().color(QPalette::ColorRole(role)), shown);
    }

    void layoutPropertiesReachTheBox()
    {
        // 1 aligns right, 2 centres, 0 aligns left; an out-of-range 9 leaves the stored value at
        // 2.
        m_field->setAlignment(1);
        QCOMPARE(box()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        m_field->setAlignment(2);
        QCOMPARE(box()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        m_field->setAlignment(9);
        QCOMPARE(m_field->alignment(), short(2));
        m_field->setAlignment(0);
        QCOMPARE(box()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

        // Appearance 0 removes the box's frame and 1 restores it.
        m_field->setAppearance(0);
        QVERIFY(!box()->hasFrame());
        m_field->setAppearance(1);
        QVERIFY(box()->hasFrame());

        // Enabled state and font set on the field reach the inner box.
        m_field->setEnabled(false);
        QVERIFY(!box()->isEnabled());
        const QFont font(QStringLiteral("WenQuanYi Micro Hei"), 17);
        m_field->setFont(font);
        QCOMPARE(box()->font(), font);

        // Setting Text by name also reaches the box.
        m_field->setProperty("Text", QStringLiteral("翠湖苑"));
        QCOMPARE(box()->text(), QStringLiteral("翠湖苑"));
    }

    void designValuesMissingYieldDefaults()
    {
        // Every value is first set away from its default, so the empty read below has to restore
        // each one.
        UsrText field(m_window.get());
        field.setIsStyle(0);
        field.setIsNumber(true);
        field.setIsChangeColorGetFocus(false);
        field.setIsColorGetFocus(0);
        field.setAlignment(2);
        field.setAppearance(0);
        field.setBackColor(0xFF);
        const QFont hostFont(QStringLiteral("WenQuanYi Micro Hei"), 15);

        field.readProperties({}, hostFont);

        QCOMPARE(field.backColor(), UsrText::SystemWindowBackground);
        QCOMPARE(field.foreColor(), UsrText::SystemWindowText);
        QVERIFY(field.txtText1()->isEnabled());
        // With no stored font, the box takes the host's font.
        QCOMPARE(field.txtText1()->font(), hostFont);
        QCOMPARE(field.appearance(), short(1));
        QVERIFY(field.txtText1()->hasFrame());
        QCOMPARE(field.alignment(), short(0));
        // The default text is "Text1" when none is stored.
        QCOMPARE(field.text(), QStringLiteral("Text1"));
        QCOMPARE(field.isStyle(), 2);
        QCOMPARE(field.isColorGetFocus(), 14608364u);
        QCOMPARE(field.isNumber(), false);
        QCOMPARE(field.isChangeColorGetFocus(), true);
    }

    void designValuesAreReadAndWritten()
    {
        const QFont font(QStringLiteral("WenQuanYi Micro Hei"), 11);
        // One entry for each design value, none at its default.
        const QVariantMap stored {
            {QStringLiteral("BackColor"), 0xC0FFEEu},
            {QStringLiteral("ForeColor"), 0x80000012u},
            {QStringLiteral("Enabled"), false},
            {QStringLiteral("Font"), font},
            {QStringLiteral("Appearance"), QVariant::fromValue(short(0))},
            {QStringLiteral("Alignment"), QVariant::fromValue(short(1))},
            {QStringLiteral("Text"), QString()},
            {QStringLiteral("isStyle"), 1},
            {QStringLiteral("isColorGetFocus"), 0x00FFFFu},
            {QStringLiteral("IsNumber"), true},
            {QStringLiteral("isChangeColorGetFocus"), false},
        };
        UsrText field(m_window.get());

        field.readProperties(stored, m_window->font());

        QCOMPARE(field.backColor(), 0xC0FFEEu);
        QCOMPARE(field.foreColor(), 0x80000012u);
        QVERIFY(!field.txtText1()->isEnabled());
        QCOMPARE(field.txtText1()->font(), font);
        QVERIFY(!field.txtText1()->hasFrame());
        QCOMPARE(field.txtText1()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(field.text(), QString());
        QCOMPARE(field.isStyle(), 1);
        QCOMPARE(field.isColorGetFocus(), 0x00FFFFu);
        QVERIFY(field.isNumber());
        QVERIFY(!field.isChangeColorGetFocus());

        const QVariantMap written = field.writeProperties();
        // QVariantMap keys come back sorted, so comparing the key lists checks that the same set
        // was written.
        QCOMPARE(written.keys(), stored.keys());
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QCOMPARE(written.value(it.key()), it.value());

        // A signed 32-bit colour reads as the same colour.
        field.readProperties({{QStringLiteral("BackColor"), int(0x80000005)}}, m_window->font());
        // The int reinterpreted as unsigned equals the system background constant.
        QCOMPARE(field.backColor(), UsrText::SystemWindowBackground);
        // Values at their defaults need not be kept.
        field.readProperties({}, m_window->font());
        // After an empty read every value is at its default, and nothing is written.
        QCOMPARE(field.writeProperties(), QVariantMap());
    }

    // The required-field check treats the field as a text box: its text, then the focus.
    void requiredFieldCheck()
    {
        // With tag "1" and empty text, the check fails, shows one message and moves the focus from
        // the first field into the inner box.
        modFunction::SetTag(m_field, QStringLiteral("1"));
        m_field->setText(QString());
        m_before->setFocus();

        QVERIFY(!modFunction::CheckRequiredFields(m_window.get()));
        QCOMPARE(m_fakes.dialogs->messages(), QStringList {QStringLiteral("必填项,不允许为空!")});
        QVERIFY(box()->hasFocus());

        m_field->setText(QStringLiteral("张三"));
        // With text present, the same check passes.
        QVERIFY(modFunction::CheckRequiredFields(m_window.get()));
    }
};

ESTATE_TEST_MAIN(tst_usrtext, tst_UsrText)
#include "tst_usrtext.moc"
