#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

namespace {

struct Lines
{
    QStringList lines;
    bool crlf = false;
    bool bom = false;
};

Lines load(const QString& path)
{
    Lines out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out.bom = true;
        bytes.remove(0, 3);
    }
    out.crlf = bytes.contains("\r\n");
    // A file copied from an old Windows installation is in the Chinese ANSI code page; read it
    // as such, and it is written back whole as UTF-8 at the next write, losing nothing.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        QStringDecoder gb18030("GB18030");
        if (gb18030.isValid())
            text = gb18030(bytes);
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.lines = text.split(QLatin1Char('\n'));
    if (!out.lines.isEmpty() && out.lines.last().isEmpty())
        out.lines.removeLast();
    return out;
}

bool isSection(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool isKey(const QString& line, const QString& key, QString* value)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq < 0 || QString::compare(t.left(eq).trimmed(), key, Qt::CaseInsensitive) != 0)
        return false;
    QString v = t.mid(eq + 1).trimmed();
    // As Windows does, a value wholly inside matching quotes loses them.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
        && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

// Index range [first, end) of the section's lines after its header; first = -1 when absent.
std::pair<int, int> findSection(const QStringList& lines, const QString& section)
{
    int first = -1;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (!isSection(lines[i], &name))
            continue;
        if (first >= 0)
            return {first, i};
        if (QString::compare(name, section, Qt::CaseInsensitive) == 0)
            first = i + 1;
    }
    return {first, static_cast<int>(lines.size())};
}

} // namespace

namespace IniFile {

QString read(const QString& path, const QString& section, const QString& key)
{
    const Lines file = load(path);
    const auto [first, end] = findSection(file.lines, section);
    if (first < 0)
        return {};
    for (int i = first; i < end; ++i) {
        QString value;
        if (isKey(file.lines[i], key, &value))
            return value;
    }
    return {};
}

bool write(const QString& path, const QString& section, const QString& key, const QString& value)
{
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return false;
    Lines file = load(path);
    const QString entry = key + QLatin1Char('=') + value;
    const auto [first, end] = findSection(file.lines, section);
    bool done = false;
    if (first >= 0) {
        int lastKey = first - 1;
        for (int i = first; i < end && !done; ++i) {
            QString old;
            if (isKey(file.lines[i], key, &old)) {
                file.lines[i] = entry;
                done = true;
            } else if (!file.lines[i].trimmed().isEmpty()) {
                lastKey = i;
            }
        }
        if (!done)
            file.lines.insert(lastKey + 1, entry);
    } else {
        if (!file.lines.isEmpty() && !file.lines.last().trimmed().isEmpty())
            file.lines << QString();
        file.lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    }

    const QString eol = file.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QByteArray bytes = file.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    bytes += (file.lines.join(eol) + eol).toUtf8();
    QSaveFile out(path);
    // The file is replaced whole through a new file beside it; where the folder takes no new
    // files (a program folder open to clerks only for the settings file), it is written in place.
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(bytes);
    return out.commit();
}

} // namespace IniFile
