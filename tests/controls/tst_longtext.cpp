/*
 * Tests LongTextView and the LongText store behind it: text given whole or in pieces must read
 * back as QPlainTextEdit normalizes it, with lines found by number and by offset, ranges read
 * across packed blocks, and memory kept small. The view is driven by keys, by mouse events sent
 * straight to its viewport, by its context menu and by its accessibility interface, each checked
 * against selectedText, the clipboard or the text itself. statementLine and statement build
 * bill-like lines whose lengths vary with the index, so block ends fall at lines of many lengths.
 */
#include <LongTextView.h>
#include <TestPrograms.h>

#include <QAccessible>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// Lines as a bill statement has them, of lengths from none to a few hundred characters, so that
// packed blocks are cut at lines of every length.
QString statementLine(int i)
{
    // room changes once every seven lines, so each group of seven kinds of line shares one number.
    const int room = i / 7;
    switch (i % 7) {
    case 0:
        return QStringLiteral("------------------");
    case 1:
        return QStringLiteral("业主名称:住户%1").arg(room);
    case 2:
        return QStringLiteral("项目名称为:水费 -收费类型:按读数");
    case 3:
        return QStringLiteral("%1月  数量为 %2").arg(room % 12 + 1).arg(100 + room % 997);
    case 4:
        return QStringLiteral("收费时间段为 2007年 %1月  费用为:%2*2.5为: %3")
            .arg(room % 12 + 1)
            .arg(room % 97)
            .arg(room % 97 * 2.5);
    case 5:
        // The long line: room % 300 copies of one digit, so its length runs from 0 to 299; i = 40
        // gives room 5 and five '5's.
        return QString(room % 300, QLatin1Char('0' + room % 10));
    default:
        // Every seventh line is empty, so empty lines fall at block ends too.
        return QString();
    }
}

QString statement(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += statementLine(i) + QStringLiteral("\r\n");
    return text;
}

void press(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButtons held,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Only moves carry no button; presses, releases and double clicks report the left button,
    // while held says which buttons are down after the event.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The event is sent, not posted, so the view has handled it before the next step.
    QMouseEvent event(type, at, target->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(target, &event);
}

} // namespace

// The long text box read back, selected and copied as a text box is, and what it keeps in memory.
class tst_LongText : public QObject
{
    Q_OBJECT

    // Where a click lands on a character's left edge.
    static QPoint at(const LongTextView& view, qint64 offset)
    {
        // One pixel in from the left edge and halfway down, so the hit falls inside this character
        // rather than on its border with the one before.
        const QRect rect = view.characterRect(offset);
        return QPoint(rect.left() + 1, rect.center().y());
    }

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("one line") << QStringLiteral("一行 123");
        QTest::newRow("CR LF") << QStringLiteral("a\r\nbc\r\nd");
        QTest::newRow("LF") << QStringLiteral("a\nbc\nd");
        QTest::newRow("final line end") << QStringLiteral("a\r\nb\r\n");
        QTest::newRow("line ends only") << QStringLiteral("\r\n\n\r\n");
        QTest::newRow("lone CR, mixed") << QStringLiteral("a\rb\r\n\rc\n\r");
        QTest::newRow("Chinese") << QStringLiteral("业主名称:住户甲\r\n项目名称为:水费 -收费类型:按读数");
        // For short rows the ranges below that start at 65000 or later read empty on both sides;
        // this row gives them text to cover.
        QTest::newRow("many blocks") << statement(12000);
    }

    void roundTrip()
    {
        QFETCH(QString, text);
        QPlainTextEdit edit;
        edit.setPlainText(text);
        // The expected text is what QPlainTextEdit makes of the input, so each kind of line end is
        // checked against its normalized form, not the raw string.
        const QString expected = edit.toPlainText();

        LongTextView view;
        view.setPlainText(text);
        QCOMPARE(view.toPlainText(), expected);
        // QPlainTextEdit counts an empty text as one block and a final line end as opening one
        // more, and lineCount must agree.
        QCOMPARE(view.lineCount(), qint64(edit.blockCount()));

        // The same text in pieces, line ends falling apart between them, and in two goes with a
        // finish between.
        for (const int size : {1, 7, 4093}) {
            LongText pieces;
            for (int i = 0; i < text.size(); i += size)
                pieces.append(text.mid(i, size));
            pieces.finish();
            QCOMPARE(pieces.toPlainText(), expected);
        }
        LongText twice;
        // For a\r\nbc\r\nd (8 characters) the cut falls at 5, giving a\r\nbc and \r\nd; the finish
        // between must not end the text, since the second append continues it.
        twice.append(text.left(text.size() / 2 + 1));
        twice.finish();
        twice.append(text.mid(text.size() / 2 + 1));
        twice.finish();
        QCOMPARE(twice.toPlainText(), expected);

        // Every line found by its number and by the offsets of its ends.
        const LongText& content = view.content();
        // After normalization the only line end is \n, so splitting on it gives the lines and each
        // line end counts as one character of offset.
        const QStringList lines = expected.split(QLatin1Char('\n'));
        QCOMPARE(content.lineCount(), qint64(lines.size()));
        QCOMPARE(content.characterCount(), qint64(expected.size()));
        qint64 start = 0;
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(content.line(i), lines[i]);
            QCOMPARE(content.lineStart(i), start);
            QCOMPARE(content.lineAt(start), qint64(i));
            QCOMPARE(content.lineAt(start + lines[i].size()), qint64(i));
            start += lines[i].size() + 1;
        }
        // Each range is compared with QString::mid, so a range running past the end must read as
        // mid clips it.
        for (const auto& [from, to] : {std::pair {0, 3}, {1, 2}, {65000, 67000}, {100, 200000}})
            QCOMPARE(content.text(from, to), expected.mid(from, to - from));
    }

    void keyboardSelection_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("selected");
        QTest::newRow("select all") << "Ctrl+A"
                                    << "第一行 123\n第二行 45\n\n最后一行 6789";
        QTest::newRow("shift+down takes a line") << "Ctrl+Home, Shift+Down"
                                                 << "第一行 123\n";
        QTest::newRow("shift+end") << "Down, Shift+End"
                                   << "第二行 45";
        QTest::newRow("shift+home from the end") << "Ctrl+End, Shift+Home"
                                                 << "最后一行 6789";
        // From the end of the last line, column 9, the empty line clamps to column 0, yet the
        // second Up keeps 9 and lands at the end of the six-character second line.
        QTest::newRow("up keeps its column through an empty line") << "Ctrl+End, Shift+Up, Shift+Up"
                                                                   << "\n\n最后一行 6789";
        // The first Shift+Right crosses the line end as one character, the second takes the next
        // line's first.
        QTest::newRow("shift+right over a line end") << "End, Shift+Right, Shift+Right"
                                                     << "\n第";
        // Down and Right leave the cursor at column 1 of the second line; Shift+Ctrl+Home selects
        // back to the very start.
        QTest::newRow("shift+ctrl+home") << "Down, Right, Shift+Ctrl+Home"
                                         << "第一行 123\n第";
        QTest::newRow("shift+page down to the end") << "Shift+PgDown"
                                                    << "第一行 123\n第二行 45\n\n最后一行 6789";
        QTest::newRow("a plain move drops the selection") << "Ctrl+A, Down"
                                                          << "";
    }

    void keyboardSelection()
    {
        QFETCH(QString, keys);
        QFETCH(QString, selected);
        LongTextView view;
        view.resize(400, 300);
        view.setPlainText(QStringLiteral("第一行 123\r\n第二行 45\r\n\r\n最后一行 6789"));
        for (const QString& key : keys.split(QStringLiteral(", "))) {
            // Each row names keys as text, parsed through QKeySequence into a key and its
            // modifiers.
            const QKeyCombination combination = QKeySequence(key)[0];
            QTest::keyClick(&view, combination.key(), combination.keyboardModifiers());
        }
        QCOMPARE(view.selectedText(), selected);

        // Ctrl+C copies what is selected, and nothing when nothing is.
        QGuiApplication::clipboard()->setText(QStringLiteral("之前"));
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(
            QGuiApplication::clipboard()->text(), selected.isEmpty() ? QStringLiteral("之前") : selected);
    }

    void mouseSelection()
    {
        LongTextView view;
        view.resize(500, 200);
        view.setPlainText(QStringLiteral("业主名称:住户甲\r\n3月  数量为 120\r\n费用为:120*2.5为: 300\r\n"));
        const QString text = view.toPlainText();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget* area = view.viewport();

        // Dragging from the second character of the first line to the fourth of the third.
        const qint64 from = 1;
        // The drag ends three characters into the third line; the move to from + 5 on the way
        // shows a passing position does not stick.
        const qint64 to = text.indexOf(QStringLiteral("费用")) + 3;
        press(area, QEvent::MouseButtonPress, at(view, from), Qt::LeftButton);
        press(area, QEvent::MouseMove, at(view, from + 5), Qt::LeftButton);
        press(area, QEvent::MouseMove, at(view, to), Qt::LeftButton);
        press(area, QEvent::MouseButtonRelease, at(view, to), Qt::NoButton);
        QCOMPARE(view.selectedText(), text.mid(from, to - from));

        // Shift and a click move the end the mouse left, not the start.
        const qint64 further = text.indexOf(QStringLiteral("120"));
        // The anchor stays at from; only the end moves, back to the 120 on the second line, so the
        // selection shrinks.
        press(area, QEvent::MouseButtonPress, at(view, further), Qt::LeftButton, Qt::ShiftModifier);
        press(area, QEvent::MouseButtonRelease, at(view, further), Qt::NoButton, Qt::ShiftModifier);
        QCOMPARE(view.selectedText(), text.mid(from, further - from));

        // A double click takes the word under the mouse.
        const qint64 word = text.indexOf(QStringLiteral("数量为"));
        press(area, QEvent::MouseButtonPress, at(view, word + 1), Qt::LeftButton);
        press(area, QEvent::MouseButtonRelease, at(view, word + 1), Qt::NoButton);
        // A press and release come first, as in a real double click, then the double-click event
        // takes the word.
        press(area, QEvent::MouseButtonDblClick, at(view, word + 1), Qt::LeftButton);
        press(area, QEvent::MouseButtonRelease, at(view, word + 1), Qt::NoButton);
        QCOMPARE(view.selectedText(), QStringLiteral("数量为"));

        // A click alone leaves nothing selected; the menu's copy waits for a selection.
        press(area, QEvent::MouseButtonPress, at(view, 2), Qt::LeftButton);
        press(area, QEvent::MouseButtonRelease, at(view, 2), Qt::NoButton);
        QCOMPARE(view.selectedText(), QString());
        std::unique_ptr<QMenu> menu(view.createStandardContextMenu());
        QStringList entries;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                entries << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        }
        // With nothing selected copy is off and select all is on; these two are the only entries,
        // and triggering the last selects the whole text.
        QCOMPARE(entries, (QStringList {QStringLiteral("复制(&C) (off)"), QStringLiteral("全选(&A)")}));
        menu->actions().last()->trigger();
        QCOMPARE(view.selectedText(), text);
    }

    void accessibleText()
    {
        LongTextView view;
        view.setAccessibleName(QStringLiteral("账单"));
        // Twenty thousand statement lines pass 3 × 65536 characters, so the accessible reads cross
        // several packed blocks.
        view.setPlainText(statement(20000));
        const QString text = view.toPlainText();
        QVERIFY(text.size() > 3 * 65536);

        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(box);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("账单"));
        QVERIFY(box->state().readOnly);
        QCOMPARE(box->role(), QAccessible::EditableText);
        QAccessibleTextInterface* reading = box->textInterface();
        QVERIFY(reading);
        QCOMPARE(reading->characterCount(), text.size());
        // The first block ends at the first line end past 64 K characters.
        for (const auto& [from, to] :
            {std::pair {60000, 70000}, {65530, 65900}, {0, 10}, {int(text.size()) - 10, int(text.size())}})
            QCOMPARE(reading->text(from, to), text.mid(from, to - from));

        // Searching from 70000 finds a line start beyond the first block, which ends at the first
        // line end past 64 K characters.
        const int inSecondBlock = text.indexOf(QStringLiteral("业主名称"), 70000);
        int start = -1;
        int end = -1;
        const QString line
            = reading->textAtOffset(inSecondBlock + 2, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(start, inSecondBlock);
        QCOMPARE(line, text.mid(start, text.indexOf(QLatin1Char('\n'), start) + 1 - start));
        QCOMPARE(end, start + line.size());
        const QString word
            = reading->textAtOffset(inSecondBlock + 6, QAccessible::WordBoundary, &start, &end);
        QCOMPARE(word, text.mid(start, end - start));
        // Only consistency is checked for words: the word is the text between start and end, and
        // that span holds the offset asked about.
        QVERIFY(start <= inSecondBlock + 6 && inSecondBlock + 6 < end);

        view.selectAll();
        QCOMPARE(reading->selectionCount(), 1);
        reading->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(0, int(text.size())));
        // Start 70000 and end 65000: the selection is the 5000 characters between them in order,
        // and the cursor sits at 65000, the end given second.
        reading->setSelection(0, 70000, 65000);
        QCOMPARE(view.selectedText(), text.mid(65000, 5000));
        QCOMPARE(reading->cursorPosition(), 65000);
    }

    // A statement of a large estate, a million and a half lines, kept in a few megabytes.
    void largeTextStaysSmall()
    {
        constexpr int kLines = 1500000;
        LongText content;
        qint64 characters = 0;
        for (int i = 0; i < kLines; ++i) {
            const QString line = statementLine(i) + QStringLiteral("\r\n");
            // Each CR LF is stored as a single line end, hence one character less than the
            // appended line.
            characters += line.size() - 1;
            content.append(line);
        }
        content.finish();
        // The final line end opens one more line, empty, so there are kLines + 1 lines and line
        // kLines reads empty.
        QCOMPARE(content.lineCount(), qint64(kLines + 1));
        QCOMPARE(content.characterCount(), characters);
        for (const int i : {0, 1, 777777, kLines - 2, kLines - 1})
            QCOMPARE(content.line(i), statementLine(i));
        QCOMPARE(content.line(kLines), QString());
        // The bound is 8 MB of packed storage; a failure prints the actual byte count.
        QVERIFY2(content.packedBytes() < 8 * 1024 * 1024, QByteArray::number(content.packedBytes()));
    }
};

ESTATE_TEST_MAIN(tst_longtext, tst_LongText)
#include "tst_longtext.moc"
