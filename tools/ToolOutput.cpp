/*
 * Writes the tool's output. Errors and notes go to standard error, and standard output is flushed
 * first so both streams stay in order on one terminal. Lists go to standard output as UTF-8 with
 * CR LF line ends.
 */
#include "ToolOutput.h"

#include <cstdio>

namespace ToolOutput {

QString wording(const QString& sentence)
{
    QString text = sentence.trimmed();
    for (const QString& ending : {QStringLiteral("请重新输入!"), QStringLiteral("请重新输入!"),
             QStringLiteral("请重新输入。"), QStringLiteral("请重新输入")}) {
        // Only the first matching ending is removed, then trailing commas and exclamation marks
        // are chopped: "X,请重新输入!" becomes "X," and then "X".
        if (text.endsWith(ending)) {
            text.chop(ending.size());
            break;
        }
    }
    while (text.endsWith(u',') || text.endsWith(u',') || text.endsWith(u'!') || text.endsWith(u'!'))
        text.chop(1);
    return text;
}

int error(const QString& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "错误: %s\n", wording(message).toUtf8().constData());
    std::fflush(stderr);
    return 1;
}

void note(const QString& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    std::fflush(stderr);
}

void line(const QString& text)
{
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

bool lines(const QStringList& lines)
{
    bool written = true;
    for (const QString& line : lines) {
        const QByteArray bytes = (line + QStringLiteral("\r\n")).toUtf8();
        // Once one write falls short, written stays false and the && skips every later write.
        written
            = written && std::fwrite(bytes.constData(), 1, bytes.size(), stdout) == std::size_t(bytes.size());
    }
    if (std::fflush(stdout) != 0 || !written) {
        std::fputs("错误: 列表没有完整写出(输出无法写入)\n", stderr);
        return false;
    }
    return true;
}

} // namespace ToolOutput
