/*
 * Holds a very long plain text in compressed blocks and shows it read-only with a caret, a
 * selection, copying and assistive access. LongText turns appended pieces into "\n"-separated
 * lines in an unpacked tail, packs the tail into a qCompress block once it reaches kBlockChars at
 * a line end, and packs the rest on finish(); each block records its first line, first character,
 * line and character counts and widest line. Lookups binary-search the blocks by line or
 * character, then unpack one block through a small cache that forgetFrom() must clear whenever
 * blocks change. LongTextView lays out and draws only the visible lines with QTextLayout; its
 * vertical scroll bar counts lines and its horizontal one counts pixels.
 */
#include "LongTextView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A block is packed at the first line end past this many characters.
constexpr int kBlockChars = 64 * 1024;
// Room left of the text and above the first line, as a plain text box leaves.
constexpr int kMargin = 4;
// The tab stops QTextLayout uses when told none.
constexpr qreal kTabStop = 80;

bool endsLine(char16_t u)
{
    // What QTextCursor::insertText turns into a new paragraph, and the line separator, which
    // QPlainTextEdit::toPlainText gives as "\n" too.
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0xfdd0 || u == 0xfdd1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// LongText

LongText::LongText(const QFont& font)
    : m_font(font)
{
    // The ASCII advance table must be filled before pack() measures anything.
    setUpMeasure();
}

LongText::~LongText() = default;

// Hands everything to the move assignment, which also leaves other empty with its cache blanked.
LongText::LongText(LongText&& other) noexcept
    : m_font(other.m_font)
{
    *this = std::move(other);
}

LongText& LongText::operator=(LongText&& other) noexcept
{
    if (this == &other)
        return *this;
    m_font = other.m_font;
    m_blocks = std::move(other.m_blocks);
    m_tail = std::move(other.m_tail);
    m_tailBreaks = std::exchange(other.m_tailBreaks, 0);
    m_afterCR = std::exchange(other.m_afterCR, false);
    m_finished = std::exchange(other.m_finished, false);
    m_widest = std::exchange(other.m_widest, 0);
    // The table is copied, so other keeps widths that still match its own font.
    m_ascii = other.m_ascii;
    m_others = std::move(other.m_others);
    m_cache = std::move(other.m_cache);
    m_uses = other.m_uses;
    other.m_blocks.clear();
    other.m_tail = QString();
    other.m_others.clear();
    // Marks each of other's cache entries unused: their block numbers came along with the move and
    // would otherwise match blocks other no longer has.
    other.forgetFrom(0);
    return *this;
}

void LongText::setUpMeasure()
{
    const QFontMetricsF metrics(m_font);
    for (int c = 0; c < 128; ++c)
        m_ascii[c] = c < 32 ? 0 : metrics.horizontalAdvance(QChar(c));
    m_ascii['\t'] = kTabStop;
    // Widths of other characters belong to the old font; they are measured again as measure()
    // meets them.
    m_others.clear();
}

void LongText::setFont(const QFont& font)
{
    m_font = font;
    setUpMeasure();
    m_widest = 0;
    // Every packed block is unpacked through the cache and measured again; the unpacked tail never
    // adds to m_widest.
    for (int i = 0; i < int(m_blocks.size()); ++i) {
        const Unpacked& block = unpacked(i);
        m_blocks[i].width = measure(block.text, block.starts);
        m_widest = std::max(m_widest, m_blocks[i].width);
    }
}

qreal LongText::measure(const QString& text, const QVector<int>& starts)
{
    // Adding up the advances of the characters is quick and near enough; the line that comes out
    // widest is then measured as it is drawn.
    QFontMetricsF metrics(m_font);
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
    qreal widest = -1;
    int widestLine = -1;
    // starts holds each line's start and, for the text's final line, one past its end; line i runs
    // from starts[i] to starts[i+1]-1, its "\n" excluded. Example: "ab\nc" packed as last gives
    // starts {0,3,5}, the lines "ab" and "c".
    for (int line = 0; line + 1 < starts.size(); ++line) {
        const int end = std::min<int>(starts[line + 1] - 1, text.size());
        qreal width = 0;
        for (int i = starts[line]; i < end; ++i) {
            const char16_t u = chars[i];
            if (u < 128) {
                width += m_ascii[u];
                continue;
            }
            auto known = m_others.constFind(u);
            if (known == m_others.constEnd())
                known = m_others.insert(u, QChar::isSurrogate(u) ? 0 : metrics.horizontalAdvance(QChar(u)));
            width += *known;
        }
        if (width > widest) {
            widest = width;
            widestLine = line;
        }
    }
    // Fewer than two starts means no line, so the width is 0.
    if (widestLine < 0)
        return 0;
    const int start = starts[widestLine];
    const int end = std::min<int>(starts[widestLine + 1] - 1, text.size());
    // Only the line estimated widest is measured by the font, and the larger of the two values is
    // kept.
    return std::max(widest, metrics.horizontalAdvance(text.mid(start, end - start)));
}

void LongText::pack(const QString& text, bool last)
{
    Block block;
    if (!m_blocks.empty()) {
        const Block& previous = m_blocks.back();
        // Blocks follow one another without gaps: each begins where the previous one's lines and
        // characters end.
        block.firstLine = previous.firstLine + previous.lines;
        block.firstChar = previous.firstChar + previous.chars;
    }
    QVector<int> starts {0};
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n')
            starts.append(i + 1);
    }
    // Only the last block ends in a line with no "\n"; it ends one past the text.
    if (last)
        starts.append(text.size() + 1);
    block.lines = starts.size() - 1;
    block.chars = text.size();
    block.width = measure(text, starts);
    // The text is stored as UTF-8 compressed at level 1, the fastest level.
    block.packed = qCompress(text.toUtf8(), 1);
    // qCompress leaves the room it reserved for the worst case.
    block.packed.squeeze();
    m_widest = std::max(m_widest, block.width);
    m_blocks.push_back(std::move(block));
}

void LongText::append(const QString& piece)
{
    if (piece.isEmpty())
        return;
    // Appending after finish() reopens the text: the last block, packed with its final line open,
    // is unpacked into the tail again.
    if (m_finished) {
        // The last line goes on: the last block becomes the unpacked tail again.
        forgetFrom(int(m_blocks.size()) - 1);
        const Block last = std::move(m_blocks.back());
        m_blocks.pop_back();
        m_tail = QString::fromUtf8(qUncompress(last.packed));
        // That block's line count included the final line with no "\n", so the tail holds one
        // break fewer.
        m_tailBreaks = last.lines - 1;
        m_finished = false;
        // The reopened block's width no longer counts, so m_widest is rebuilt from the blocks
        // left.
        m_widest = 0;
        for (const Block& block : m_blocks)
            m_widest = std::max(m_widest, block.width);
    }
    // Cache entries numbered at or past the block count hold the tail, which is about to grow.
    forgetFrom(int(m_blocks.size()));

    const char16_t* chars = reinterpret_cast<const char16_t*>(piece.constData());
    const int size = piece.size();
    int i = 0;
    // A "\r" that ended the previous piece and a "\n" that starts this one make one line end, not
    // two.
    if (m_afterCR && chars[0] == u'\n')
        i = 1;
    m_afterCR = false;
    while (i < size) {
        int run = i;
        // Scans a run of ordinary characters up to a line end or a no-break space and copies it in
        // one append.
        while (run < size && !endsLine(chars[run]) && chars[run] != 0xa0)
            ++run;
        m_tail.append(piece.constData() + i, run - i);
        if (run == size)
            break;
        const char16_t u = chars[run];
        i = run + 1;
        if (u == 0xa0) {
            // QPlainTextEdit gives a no-break space back as a space.
            m_tail.append(QLatin1Char(' '));
            continue;
        }
        // "\r\n" counts as one break; a lone "\r" at the end of the piece leaves the next piece to
        // tell whether a "\n" follows.
        if (u == u'\r') {
            if (i < size && chars[i] == u'\n')
                ++i;
            else if (i == size)
                m_afterCR = true;
        }
        // Every kind of line end is stored as a single "\n".
        m_tail.append(QLatin1Char('\n'));
        ++m_tailBreaks;
        // Blocks are cut only right after a "\n", so no block splits a line; a single line longer
        // than kBlockChars stays whole in the tail.
        if (m_tail.size() >= kBlockChars) {
            pack(m_tail, false);
            m_tail.resize(0);
            m_tailBreaks = 0;
        }
    }
}

void LongText::finish()
{
    if (m_finished)
        return;
    forgetFrom(int(m_blocks.size()));
    // The tail is packed even when empty, so a finished text has at least one block and a final
    // line, perhaps empty, ending one past the text.
    pack(m_tail, true);
    m_tail = QString();
    m_tailBreaks = 0;
    m_finished = true;
}

// Afterwards the text is unfinished with an empty tail, which still counts as one empty line.
void LongText::clear()
{
    forgetFrom(0);
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_tail = QString();
    m_tailBreaks = 0;
    m_afterCR = false;
    m_finished = false;
    m_widest = 0;
}

int LongText::blockCount() const
{
    // The unfinished tail counts as one more block, numbered after the packed ones.
    return int(m_blocks.size()) + (m_finished ? 0 : 1);
}

qint64 LongText::blockFirstLine(int block) const
{
    if (block < int(m_blocks.size()))
        return m_blocks[block].firstLine;
    // For the tail's number or any past it: the position right after the last packed block.
    return m_blocks.empty() ? 0 : m_blocks.back().firstLine + m_blocks.back().lines;
}

qint64 LongText::blockFirstChar(int block) const
{
    if (block < int(m_blocks.size()))
        return m_blocks[block].firstChar;
    return m_blocks.empty() ? 0 : m_blocks.back().firstChar + m_blocks.back().chars;
}

qint64 LongText::lineCount() const
{
    // An unfinished text adds the tail's breaks plus its open line. Example: packed blocks of 10
    // lines in all and a tail "a\nb" give 10 + 1 + 1 = 12.
    return blockFirstLine(int(m_blocks.size())) + (m_finished ? 0 : m_tailBreaks + 1);
}

qint64 LongText::characterCount() const
{
    return blockFirstChar(int(m_blocks.size())) + (m_finished ? 0 : m_tail.size());
}

int LongText::blockOfLine(qint64 index) const
{
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), index,
        [](qint64 line, const Block& block) { return line < block.firstLine; });
    int block = int(after - m_blocks.begin()) - 1;
    // Before the first packed block, or with none, the answer is block 0.
    if (block < 0)
        return 0;
    // A line past the end of the last block starting at or before it belongs to the tail when
    // there is one; in a finished text it stays in the last block.
    if (index >= m_blocks[block].firstLine + m_blocks[block].lines)
        return m_finished ? block : block + 1;
    return block;
}

int LongText::blockOfChar(qint64 offset) const
{
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), offset,
        [](qint64 at, const Block& block) { return at < block.firstChar; });
    int block = int(after - m_blocks.begin()) - 1;
    if (block < 0)
        return 0;
    if (offset >= m_blocks[block].firstChar + m_blocks[block].chars)
        return m_finished ? block : block + 1;
    return block;
}

// Drops the cached copies of the given block and every later one, the tail included, freeing their
// text.
void LongText::forgetFrom(int block) const
{
    for (Unpacked& entry : m_cache) {
        if (entry.block >= block) {
            entry.block = -1;
            entry.text = QString();
            entry.starts = QVector<int>();
        }
    }
}

// Returns the cached copy of a block or refills the least recently used entry; the reference can
// be overwritten by later calls that reuse the entry.
const LongText::Unpacked& LongText::unpacked(int block) const
{
    ++m_uses;
    Unpacked* oldest = &m_cache[0];
    for (Unpacked& entry : m_cache) {
        if (entry.block == block) {
            entry.used = m_uses;
            return entry;
        }
        if (entry.used < oldest->used)
            oldest = &entry;
    }
    Unpacked& entry = *oldest;
    entry.block = block;
    entry.used = m_uses;
    const bool tail = block >= int(m_blocks.size());
    // The tail is taken as it is; a packed block is uncompressed from UTF-8.
    entry.text = tail ? m_tail : QString::fromUtf8(qUncompress(m_blocks[block].packed));
    entry.starts.clear();
    entry.starts.append(0);
    for (int i = 0; i < entry.text.size(); ++i) {
        if (entry.text.at(i) == u'\n')
            entry.starts.append(i + 1);
    }
    // As in pack(), only the text's final line, in the tail or in the last block of a finished
    // text, gets the mark one past the text, so every line j has a starts[j+1].
    if (tail || (m_finished && block == int(m_blocks.size()) - 1))
        entry.starts.append(entry.text.size() + 1);
    return entry;
}

QString LongText::line(qint64 index) const
{
    if (index < 0 || index >= lineCount())
        return QString();
    const int block = blockOfLine(index);
    const Unpacked& text = unpacked(block);
    const int j = int(index - blockFirstLine(block));
    // starts[j+1]-1 leaves out the "\n" that ends the line, or stops at the text's end on the
    // final line.
    return text.text.mid(text.starts[j], text.starts[j + 1] - 1 - text.starts[j]);
}

qint64 LongText::lineStart(qint64 index) const
{
    // Indices out of range are clamped to the first or last line; lineCount() is never below 1, so
    // the range is never empty.
    index = std::clamp<qint64>(index, 0, lineCount() - 1);
    const int block = blockOfLine(index);
    return blockFirstChar(block) + unpacked(block).starts[int(index - blockFirstLine(block))];
}

qint64 LongText::lineLength(qint64 index) const
{
    index = std::clamp<qint64>(index, 0, lineCount() - 1);
    const int block = blockOfLine(index);
    const Unpacked& text = unpacked(block);
    const int j = int(index - blockFirstLine(block));
    return text.starts[j + 1] - 1 - text.starts[j];
}

qint64 LongText::lineAt(qint64 offset) const
{
    // An offset equal to characterCount() is kept: the caret position after the last character.
    offset = std::clamp<qint64>(offset, 0, characterCount());
    const int block = blockOfChar(offset);
    const Unpacked& text = unpacked(block);
    const int local = int(offset - blockFirstChar(block));
    const auto at = std::upper_bound(text.starts.begin(), text.starts.end() - 1, local);
    return blockFirstLine(block) + std::max<qint64>(0, (at - text.starts.begin()) - 1);
}

QString LongText::text(qint64 start, qint64 end) const
{
    const qint64 count = characterCount();
    start = std::clamp<qint64>(start, 0, count);
    end = std::clamp<qint64>(end, start, count);
    QString result;
    result.reserve(end - start);
    // Copies from each block in turn; each block's text covers exactly its characters, so the
    // pieces join without gaps.
    for (int block = blockOfChar(start); start < end && block < blockCount(); ++block) {
        const qint64 first = blockFirstChar(block);
        const Unpacked& text = unpacked(block);
        const qint64 stop = std::min<qint64>(end, first + text.text.size());
        result.append(QStringView(text.text).mid(start - first, stop - start));
        start = stop;
    }
    return result;
}

QString LongText::toPlainText() const
{
    return text(0, characterCount());
}

// An estimate of the memory held: the object, the block array's capacity, the tail at two bytes
// per UTF-16 unit and each compressed buffer; the unpack cache is not counted.
qint64 LongText::packedBytes() const
{
    qint64 bytes = qint64(sizeof(LongText)) + qint64(m_blocks.capacity() * sizeof(Block))
        + qint64(m_tail.capacity()) * 2;
    for (const Block& block : m_blocks)
        bytes += block.packed.capacity();
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// What assistive tools see: a read-only text with offsets over the whole of it.

namespace {

// A piece of the text on its own, so that Qt's own search for words and sentences runs over the
// lines around an offset rather than over millions of characters.
class TextPiece : public QAccessibleTextInterface
{
public:
    explicit TextPiece(const QString& text)
        : m_text(text)
    {
    }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    // Only text() and characterCount() carry data; the interface's own word and sentence lookups
    // work through them, and everything else answers as an empty text with no selection.
    QString text(int start, int end) const override { return m_text.mid(start, end - start); }
    int characterCount() const override { return m_text.size(); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int* start, int* end) const override
    {
        *start = *end = 0;
        return QString();
    }

private:
    QString m_text;
};

// Shows the view as read-only, multi-line text whose offsets are character offsets in the whole
// content, narrowed to int.
class LongTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit LongTextAccessible(LongTextView* view)
        : QAccessibleWidget(view, QAccessible::EditableText)
    {
    }

    LongTextView* view() const { return static_cast<LongTextView*>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.editable = false;
        s.selectableText = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        // Only selection 0 exists, and only while the anchor and the caret differ; start and end
        // come out ordered whichever way the user selected.
        if (index != 0 || view()->selectionAnchor() == view()->caretPosition())
            return;
        *start = int(std::min(view()->selectionAnchor(), view()->caretPosition()));
        *end = int(std::max(view()->selectionAnchor(), view()->caretPosition()));
    }
    int selectionCount() const override
    {
        return view()->selectionAnchor() == view()->caretPosition() ? 0 : 1;
    }
    // Adding a selection replaces the single one.
    void addSelection(int start, int end) override { view()->setSelection(start, end); }
    void removeSelection(int index) override
    {
        // Keeps the caret where it is and collapses the anchor onto it.
        if (index == 0)
            view()->setSelection(view()->caretPosition(), view()->caretPosition());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            view()->setSelection(start, end);
    }
    int cursorPosition() const override { return int(view()->caretPosition()); }
    // Moving the cursor drops any selection.
    void setCursorPosition(int position) override { view()->setSelection(position, position); }

    QString text(int start, int end) const override { return view()->content().text(start, end); }
    int characterCount() const override { return int(view()->content().characterCount()); }

    QString textAtOffset(
        int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override
    {
        return around(offset, boundary, start, end, 0);
    }
    QString textBeforeOffset(
        int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override
    {
        return around(offset, boundary, start, end, -1);
    }
    QString textAfterOffset(
        int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override
    {
        return around(offset, boundary, start, end, 1);
    }

    QRect characterRect(int offset) const override
    {
        // The view's rectangle is in viewport coordinates; assistive tools are given screen
        // coordinates.
        const QRect rect = view()->characterRect(offset);
        if (rect.isNull())
            return rect;
        return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint at = view()->viewport()->mapFromGlobal(point);
        // Points outside the viewport have no offset, though offsetAt itself would clamp them to a
        // line.
        if (!view()->viewport()->rect().contains(at))
            return -1;
        return int(view()->offsetAt(at));
    }
    void scrollToSubstring(int start, int end) override
    {
        // The end is made visible first and the start last, so a substring wider than the view
        // shows its beginning.
        view()->ensureVisible(end);
        view()->ensureVisible(start);
    }
    // One run without attributes covers the whole text.
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        Q_UNUSED(offset)
        return QString();
    }

private:
    // The line before, at or after an offset, or the word, sentence or character there as Qt
    // finds it in the lines around the offset.
    QString around(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end, int step) const
    {
        const LongText& content = view()->content();
        *start = *end = -1;
        const qint64 count = content.characterCount();
        // Offsets run from 0 to characterCount() inclusive; any other gives an empty text with
        // start and end at -1.
        if (offset < 0 || offset > count)
            return QString();
        if (boundary == QAccessible::NoBoundary) {
            *start = 0;
            *end = int(count);
            // NoBoundary spans the whole text, given only at the offset itself; before and after
            // it there is nothing.
            return step == 0 ? text(0, int(count)) : QString();
        }
        const qint64 line = content.lineAt(offset);
        if (boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary) {
            // Lines and paragraphs are the same here, each stored line being one paragraph; step
            // picks the line before, at or after the offset's line.
            const qint64 wanted = line + step;
            if (wanted < 0 || wanted >= content.lineCount())
                return QString();
            const qint64 first = content.lineStart(wanted);
            const qint64 length = content.lineLength(wanted);
            // A line reaches over the "\n" that ends it.
            const qint64 last = std::min(count, first + length + 1);
            *start = int(first);
            *end = int(last);
            // Example: a line "ab" starting at 10 gives 10 to 13 with its "\n", or 10 to 12 when
            // it is the final line of a 12-character text.
            return content.text(first, last);
        }
        // The piece runs from the line before the offset's line through the line after it, that
        // line's "\n" included; lineStart clamps a line past the last, so at the end the piece
        // stops at the text's end.
        const qint64 from = content.lineStart(std::max<qint64>(0, line - 1));
        const qint64 to = std::min(count, content.lineStart(line + 1) + content.lineLength(line + 1) + 1);
        const TextPiece piece(content.text(from, to));
        const int local = int(offset - from);
        QString found;
        if (step < 0)
            found = piece.textBeforeOffset(local, boundary, start, end);
        else if (step > 0)
            found = piece.textAfterOffset(local, boundary, start, end);
        else
            found = piece.textAtOffset(local, boundary, start, end);
        // Offsets found in the piece are moved to whole-text offsets; -1, nothing found, is left
        // as it is.
        if (*start >= 0)
            *start += int(from);
        if (*end >= 0)
            *end += int(from);
        return found;
    }
};

// Qt asks each installed factory for an object's interface; only LongTextView widgets get one
// here, and for anything else Qt goes on to its other factories.
QAccessibleInterface* accessibleFor(const QString& className, QObject* object)
{
    if (className == QLatin1String("LongTextView") && object && object->isWidgetType())
        return new LongTextAccessible(static_cast<LongTextView*>(object));
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// LongTextView

LongTextView::LongTextView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // The factory is installed once for the whole process, by the first view built.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(accessibleInstalled)

    m_content = LongText(font());
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setSingleStep(20);
    // The vertical bar counts lines, so one step is one line; the horizontal one counts pixels.
    verticalScrollBar()->setSingleStep(1);
    updateScrollBars();
}

LongTextView::~LongTextView() = default;

void LongTextView::append(const QString& piece)
{
    // Pieces only collect; nothing is redrawn and the scroll bars stay as they are until finish().
    m_content.append(piece);
}

void LongTextView::finish()
{
    m_content.finish();
    contentChanged();
}

void LongTextView::setPlainText(const QString& text)
{
    m_content.clear();
    m_content.append(text);
    m_content.finish();
    contentChanged();
}

void LongTextView::setContent(LongText&& content)
{
    m_content = std::move(content);
    // Content still open is finished, so its last block is packed.
    m_content.finish();
    // Widths were measured in the font the content was built with; they are measured again only
    // when it differs from the view's.
    if (!(m_content.font() == font()))
        m_content.setFont(font());
    contentChanged();
}

void LongTextView::clear()
{
    m_content.clear();
    contentChanged();
}

void LongTextView::contentChanged()
{
    // A new text is read from its start, as a plain text box shows a text set in it.
    m_anchor = m_caret = 0;
    m_goalX = -1;
    m_dragging = false;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

int LongTextView::lineHeight() const
{
    // At least 1, so the divisions by the line height never divide by zero.
    return std::max(1, fontMetrics().lineSpacing());
}

int LongTextView::visibleLines() const
{
    // Lines that fit whole below the top margin, at least one. Example: a viewport 104 px high
    // with 20 px lines gives (104 - 4) / 20 = 5.
    return std::max(1, (viewport()->height() - kMargin) / lineHeight());
}

qint64 LongTextView::firstVisibleLine() const
{
    // The vertical scroll bar's value is the index of the top line.
    return verticalScrollBar()->value();
}

void LongTextView::updateScrollBars()
{
    const int lines = visibleLines();
    const qint64 count = m_content.lineCount();
    verticalScrollBar()->setRange(0, int(std::max<qint64>(0, count - lines)));
    verticalScrollBar()->setPageStep(lines);
    // The widest line rounded up, plus a margin on each side, is the full width; the bar scrolls
    // over the part beyond the viewport.
    const int width = int(std::ceil(m_content.widestLine())) + 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
}

void LongTextView::layLine(QTextLayout& layout, const QString& text) const
{
    layout.setText(text);
    layout.setFont(font());
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e9);
    layout.endLayout();
}

void LongTextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.setPen(pal.color(QPalette::Text));
    painter.setFont(font());

    const int height = lineHeight();
    const qint64 first = firstVisibleLine();
    const qint64 count = m_content.lineCount();
    const qreal left = kMargin - horizontalScrollBar()->value();
    const qint64 selStart = std::min(m_anchor, m_caret);
    const qint64 selEnd = std::max(m_anchor, m_caret);
    // One row more than fits whole, so a partly shown row at the bottom is drawn too; the loop
    // allows one more still.
    const int rows = viewport()->height() / height + 1;
    Q_UNUSED(event)
    const qreal newlineWidth = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));

    // Only visible lines are fetched and laid out, so painting costs the same however long the
    // text.
    for (qint64 line = first; line < count && line <= first + rows; ++line) {
        const qreal top = kMargin + (line - first) * height;
        const QString text = m_content.line(line);
        const qint64 start = m_content.lineStart(line);
        QTextLayout layout;
        layLine(layout, text);

        QVector<QTextLayout::FormatRange> selections;
        const qint64 from = std::max(selStart, start);
        // The selection is cut to this line's characters; the line end is highlighted on its own
        // below.
        const qint64 to = std::min(selEnd, start + text.size());
        if (from < to) {
            QTextLayout::FormatRange range;
            range.start = int(from - start);
            range.length = int(to - from);
            range.format.setBackground(pal.brush(QPalette::Highlight));
            range.format.setForeground(pal.brush(QPalette::HighlightedText));
            selections.append(range);
        }
        layout.draw(&painter, QPointF(left, top), selections);
        // The line end, when selected, shows as a space's width of highlight.
        const qint64 lineEnd = start + text.size();
        // The line's "\n" sits at lineEnd and is selected when it lies in the half-open range from
        // selStart to selEnd.
        if (selStart <= lineEnd && lineEnd < selEnd) {
            const qreal x = left + layout.lineAt(0).naturalTextWidth();
            painter.fillRect(QRectF(x, top, newlineWidth, height), pal.brush(QPalette::Highlight));
        }
        // The caret is drawn only while the view has the focus; the focus handlers repaint for
        // this.
        if (hasFocus() && m_caret >= start && m_caret <= lineEnd)
            layout.drawCursor(&painter, QPointF(left, top), int(m_caret - start), 1);
    }
}

void LongTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void LongTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_content.setFont(font());
        updateScrollBars();
        viewport()->update();
    }
}

bool LongTextView::event(QEvent* event)
{
    // Copy and select all are this box's, wherever else the same keys are bound.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt send the key to keyPressEvent instead of firing a
        // shortcut bound elsewhere.
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Left edge from the line's layout, top from the line's row counted from the first visible line;
// at or past the line's end the box is a space wide.
QRect LongTextView::characterRect(qint64 offset) const
{
    offset = std::clamp<qint64>(offset, 0, m_content.characterCount());
    const qint64 line = m_content.lineAt(offset);
    const qint64 first = firstVisibleLine();
    const QString text = m_content.line(line);
    QTextLayout layout;
    layLine(layout, text);
    const int column = int(offset - m_content.lineStart(line));
    const qreal x = layout.lineAt(0).cursorToX(column);
    qreal next = x + QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
    // nextCursorPosition steps over a whole grapheme, so a combined character gets one rectangle.
    if (column < text.size())
        next = layout.lineAt(0).cursorToX(layout.nextCursorPosition(column));
    const int left = kMargin - horizontalScrollBar()->value();
    return QRect(QPoint(int(left + x), int(kMargin + (line - first) * lineHeight())),
        QSize(std::max(1, int(std::ceil(next - x))), lineHeight()));
}

qint64 LongTextView::lineAndX(qint64 line, qreal x) const
{
    line = std::clamp<qint64>(line, 0, m_content.lineCount() - 1);
    QTextLayout layout;
    layLine(layout, m_content.line(line));
    // xToCursor gives a column within the line, so the offset never passes the line's end.
    return m_content.lineStart(line) + layout.lineAt(0).xToCursor(x);
}

qint64 LongTextView::offsetAt(const QPoint& point) const
{
    // Rows count from the top margin. Integer division would put a point just above the margin on
    // row 0, so such a point takes the line above, which lineAndX clamps to 0.
    qint64 line = firstVisibleLine() + (point.y() - kMargin) / lineHeight();
    if (point.y() < kMargin)
        line = firstVisibleLine() - 1;
    return lineAndX(line, point.x() - kMargin + horizontalScrollBar()->value());
}

// The caret's x within its line, before scrolling; up and down keep it as their goal.
qreal LongTextView::caretX() const
{
    const qint64 line = m_content.lineAt(m_caret);
    QTextLayout layout;
    layLine(layout, m_content.line(line));
    return layout.lineAt(0).cursorToX(int(m_caret - m_content.lineStart(line)));
}

// Scrolls only as far as needed: a line above the view becomes the top row, one below it the
// bottom row.
void LongTextView::ensureVisible(qint64 offset)
{
    const qint64 line = m_content.lineAt(offset);
    const qint64 first = firstVisibleLine();
    const int lines = visibleLines();
    if (line < first)
        verticalScrollBar()->setValue(int(line));
    else if (line >= first + lines)
        verticalScrollBar()->setValue(int(line - lines + 1));

    QTextLayout layout;
    layLine(layout, m_content.line(line));
    const int x = int(layout.lineAt(0).cursorToX(int(offset - m_content.lineStart(line))));
    QScrollBar* bar = horizontalScrollBar();
    // x is measured from the text's start and compared with the visible width less both margins.
    const int room = viewport()->width() - 2 * kMargin;
    if (x < bar->value())
        bar->setValue(x);
    else if (x > bar->value() + room)
        bar->setValue(x - room);
}

// Sets the anchor, then moves the caret keeping it, so the caret's end is scrolled into view and
// assistive tools are told.
void LongTextView::setSelection(qint64 anchor, qint64 caret)
{
    const qint64 count = m_content.characterCount();
    m_anchor = std::clamp<qint64>(anchor, 0, count);
    m_goalX = -1;
    moveCaret(caret, true, false);
}

void LongTextView::moveCaret(qint64 caret, bool keepAnchor, bool keepGoal)
{
    const qint64 count = m_content.characterCount();
    // Read before moving, so a selection that just collapsed is still reported to assistive tools.
    const bool hadSelection = m_anchor != m_caret;
    m_caret = std::clamp<qint64>(caret, 0, count);
    if (!keepAnchor)
        m_anchor = m_caret;
    // Up and down pass keepGoal, so moving through short lines comes back to the same x on longer
    // ones.
    if (!keepGoal)
        m_goalX = -1;
    ensureVisible(m_caret);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, int(m_caret));
        QAccessible::updateAccessibility(&moved);
        if (hadSelection || m_anchor != m_caret) {
            QAccessibleTextSelectionEvent selected(
                this, int(std::min(m_anchor, m_caret)), int(std::max(m_anchor, m_caret)));
            selected.setCursorPosition(int(m_caret));
            QAccessible::updateAccessibility(&selected);
        }
    }
}

QString LongTextView::selectedText() const
{
    return m_content.text(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret));
}

void LongTextView::selectAll()
{
    m_anchor = 0;
    // The caret goes to the end, so the view scrolls to the last line.
    moveCaret(m_content.characterCount(), true);
}

void LongTextView::copy() const
{
    if (m_anchor != m_caret)
        QGuiApplication::clipboard()->setText(selectedText());
}

void LongTextView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }

    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const qint64 line = m_content.lineAt(m_caret);
    const qint64 start = m_content.lineStart(line);
    const qint64 length = m_content.lineLength(line);

    auto upDown = [&](qint64 lines) {
        if (m_goalX < 0)
            m_goalX = caretX();
        const qint64 target = line + lines;
        qint64 caret;
        if (target < 0)
            caret = 0;
        else if (target >= m_content.lineCount())
            caret = m_content.characterCount();
        else
            caret = lineAndX(target, m_goalX);
        moveCaret(caret, shift, true);
    };
    auto sideways = [&](bool forward) {
        const int column = int(m_caret - start);
        // At a line's start or end the caret crosses the "\n" by one offset, onto the previous or
        // next line.
        if (forward ? column >= length : column <= 0) {
            moveCaret(m_caret + (forward ? 1 : -1), shift);
            return;
        }
        QTextLayout layout;
        layLine(layout, m_content.line(line));
        // With Control the caret jumps by words within the line.
        const auto mode = control ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
        const int next
            = forward ? layout.nextCursorPosition(column, mode) : layout.previousCursorPosition(column, mode);
        moveCaret(start + next, shift);
    };

    switch (event->key()) {
    case Qt::Key_Left:
        sideways(false);
        break;
    case Qt::Key_Right:
        sideways(true);
        break;
    case Qt::Key_Up:
        upDown(-1);
        break;
    case Qt::Key_Down:
        upDown(1);
        break;
    case Qt::Key_PageUp:
        // The view scrolls a page first, then the caret moves a page; ensureVisible keeps the
        // caret in view if the two disagree.
        verticalScrollBar()->setValue(verticalScrollBar()->value() - visibleLines());
        upDown(-visibleLines());
        break;
    case Qt::Key_PageDown:
        verticalScrollBar()->setValue(verticalScrollBar()->value() + visibleLines());
        upDown(visibleLines());
        break;
    case Qt::Key_Home:
        // With Control, Home and End go to the start and end of the whole text.
        moveCaret(control ? 0 : start, shift);
        break;
    case Qt::Key_End:
        moveCaret(control ? m_content.characterCount() : start + length, shift);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LongTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    // Shift with a click extends the selection from the anchor; a plain click collapses it at the
    // point.
    moveCaret(offsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LongTextView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves with no left-button press begun here are ignored.
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    moveCaret(offsetAt(event->position().toPoint()), true);
}

void LongTextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        moveCaret(offsetAt(event->position().toPoint()), true);
    }
}

void LongTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The word under the mouse: letters and digits, or a run of anything else but spaces.
    const qint64 at = offsetAt(event->position().toPoint());
    const qint64 line = m_content.lineAt(at);
    const qint64 start = m_content.lineStart(line);
    const QString text = m_content.line(line);
    int column = int(at - start);
    // A click past the line's end takes the line's last character; an empty line has no word and
    // selects nothing.
    if (column >= text.size() && column > 0)
        --column;
    if (column >= text.size())
        return;
    // Three kinds: letters and digits, spaces, and anything else; the word is the run of the
    // clicked character's kind, so a double click on spaces selects those spaces.
    auto kind = [](QChar c) { return c.isLetterOrNumber() ? 0 : c.isSpace() ? 1 : 2; };
    const int wanted = kind(text.at(column));
    int from = column;
    int to = column + 1;
    while (from > 0 && kind(text.at(from - 1)) == wanted)
        --from;
    while (to < text.size() && kind(text.at(to)) == wanted)
        ++to;
    m_anchor = start + from;
    moveCaret(start + to, true);
    // Cleared after the caret moves, so the release that follows does not move the caret again.
    m_dragging = false;
}

QMenu* LongTextView::createStandardContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* copyAction = menu->addAction(QStringLiteral("复制(&C)"), this, &LongTextView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    // Copy is offered only with a selection, select-all only with some text.
    copyAction->setEnabled(m_anchor != m_caret);
    copyAction->setObjectName(QStringLiteral("copy"));
    menu->addSeparator();
    QAction* all = menu->addAction(QStringLiteral("全选(&A)"), this, &LongTextView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(m_content.characterCount() > 0);
    all->setObjectName(QStringLiteral("selectAll"));
    return menu;
}

void LongTextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu(this);
    // The menu deletes itself once closed, so each right click builds a new one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LongTextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Repaints so that the caret shows or hides with the focus.
    viewport()->update();
}

void LongTextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

#include "moc_LongTextView.cpp"
