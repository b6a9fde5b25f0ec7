#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QString>
#include <QVector>

#include <array>
#include <vector>

class QMenu;
class QTextLayout;

// A long read-only text kept small: the lines are packed into blocks of about 64 K characters, cut
// at line ends, each block compressed. A block knows how many lines start in it, how many
// characters it holds and how wide its widest line is, so that a line or a character offset is
// found by a binary search over the blocks, and only the blocks being read are unpacked (a few of
// them stay unpacked for the next look).
//
// The text reads as QPlainTextEdit reads the same text: "\r\n", "\n" and a lone "\r" each end a
// line, lines are joined by "\n", and a text ending in a line end has a last, empty line. Offsets
// count characters of that text.
//
// The text is appended in pieces and then finished; until then the lines not yet packed are kept
// as they come, and the widths of those lines are not known.
class LongText
{
public:
    // The font the line widths are measured in.
    explicit LongText(const QFont& font = QFont());
    ~LongText();
    LongText(LongText&& other) noexcept;
    LongText& operator=(LongText&& other) noexcept;
    LongText(const LongText&) = delete;
    LongText& operator=(const LongText&) = delete;

    void append(const QString& piece);
    // Packs what is left; appending after it continues the last line.
    void finish();
    void clear();

    qint64 lineCount() const;
    qint64 characterCount() const;
    QString line(qint64 index) const;
    // The offset of the first character of a line, and the line an offset falls in.
    qint64 lineStart(qint64 index) const;
    qint64 lineLength(qint64 index) const;
    qint64 lineAt(qint64 offset) const;
    QString text(qint64 start, qint64 end) const;
    QString toPlainText() const;

    // The width in pixels of the widest packed line.
    qreal widestLine() const { return m_widest; }
    const QFont& font() const { return m_font; }
    // Measures every line again in another font.
    void setFont(const QFont& font);

    // What the text takes in memory, besides the few blocks unpacked for reading.
    qint64 packedBytes() const;

private:
    struct Block
    {
        QByteArray packed;
        qint64 firstLine = 0;
        qint64 firstChar = 0;
        qint64 lines = 0;
        qint64 chars = 0;
        qreal width = 0;
    };
    // One block as read: its text and where each of its lines starts, with one more entry past
    // the end of its last line (past the "\n" that ends it, wherever one does).
    struct Unpacked
    {
        int block = -1;
        quint64 used = 0;
        QString text;
        QVector<int> starts;
    };

    int blockCount() const;
    int blockOfLine(qint64 index) const;
    int blockOfChar(qint64 offset) const;
    qint64 blockFirstLine(int block) const;
    qint64 blockFirstChar(int block) const;
    const Unpacked& unpacked(int block) const;
    void forgetFrom(int block) const;
    void pack(const QString& text, bool last);
    qreal measure(const QString& text, const QVector<int>& starts);
    void setUpMeasure();

    QFont m_font;
    std::vector<Block> m_blocks;
    // The lines not yet packed: whole lines ended by "\n", then the start of the next one.
    QString m_tail;
    qint64 m_tailBreaks = 0;
    bool m_afterCR = false;
    bool m_finished = false;
    qreal m_widest = 0;

    // Advances of the characters measured so far; the few ASCII ones in a table.
    std::array<qreal, 128> m_ascii {};
    QHash<char16_t, qreal> m_others;

    mutable std::array<Unpacked, 4> m_cache;
    mutable quint64 m_uses = 0;
};

// A read-only text box for texts of millions of lines, the bill statements above all. It shows
// a LongText and lays out only the lines on screen, all of one height, never wrapped; the
// vertical scroll bar counts lines. To the user it is a text box: selection with the mouse and
// the keyboard, Ctrl+A, Ctrl+C, a context menu, and to assistive tools a read-only text.
class LongTextView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit LongTextView(QWidget* parent = nullptr);
    ~LongTextView() override;

    // Appended pieces show once finished.
    void append(const QString& piece);
    void finish();
    void setPlainText(const QString& text);
    // Shows a text built elsewhere, in place of the one shown.
    void setContent(LongText&& content);
    const LongText& content() const { return m_content; }
    void clear();

    QString toPlainText() const { return m_content.toPlainText(); }
    qint64 lineCount() const { return m_content.lineCount(); }

    QString selectedText() const;
    void selectAll();
    // The selection runs from the anchor to the caret, as character offsets into the text.
    qint64 selectionAnchor() const { return m_anchor; }
    qint64 caretPosition() const { return m_caret; }
    void setSelection(qint64 anchor, qint64 caret);
    void copy() const;

    // The menu the right mouse button opens; the caller owns it.
    QMenu* createStandardContextMenu(QWidget* parent = nullptr);

    // Where a character is drawn in the viewport, and the offset of the place nearest a point.
    QRect characterRect(qint64 offset) const;
    qint64 offsetAt(const QPoint& viewportPoint) const;
    // Scrolls the least that shows an offset.
    void ensureVisible(qint64 offset);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void contentChanged();
    void updateScrollBars();
    int lineHeight() const;
    int visibleLines() const;
    qint64 firstVisibleLine() const;
    void layLine(QTextLayout& layout, const QString& text) const;
    void moveCaret(qint64 caret, bool keepAnchor, bool keepGoal = false);
    qint64 lineAndX(qint64 line, qreal x) const;
    qreal caretX() const;

    LongText m_content;
    qint64 m_anchor = 0;
    qint64 m_caret = 0;
    // Where Up and Down aim, kept while they move the caret through shorter lines.
    qreal m_goalX = -1;
    bool m_dragging = false;
};
