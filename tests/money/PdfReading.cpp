/*
 * Reads a PDF back through the poppler command-line tools pdfinfo, pdftotext and pdffonts, each
 * run once per call through ToolRun, with its standard output parsed. available() checks that all
 * three are on the path; pages, text and fonts are independent and share no state.
 */
#include "PdfReading.h"

#include <ToolRun.h>

#include <QRegularExpression>
#include <QStandardPaths>

namespace PdfReading {

bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty();
}

int pages(const QString& pdf)
{
    const ToolRun run = ToolRun::run(QStringLiteral("pdfinfo"), {pdf});
    static const QRegularExpression line(
        QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(run.out);
    // Gives -1 when pdfinfo exits non-zero or prints no "Pages:" line; "Pages:    3" gives 3.
    return run.exitCode == 0 && m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString text(const QString& pdf, int page)
{
    // With -f and -l both set to the page, only that page is printed; "-" sends the text to
    // standard output.
    const ToolRun run = ToolRun::run(QStringLiteral("pdftotext"),
        {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
            QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    return run.out;
}

QStringList fonts(const QString& pdf)
{
    const ToolRun run = ToolRun::run(QStringLiteral("pdffonts"), {pdf});
    QStringList out;
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two header lines; then name, type, encoding, and the columns emb, sub, uni, object, ID.
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The fifth cell from the end is emb, counted backwards so that a font type of several
        // words does not shift it.
        if (cells.size() >= 6)
            out << cells.first() + QLatin1Char(' ') + cells[cells.size() - 5];
    }
    return out;
}

} // namespace PdfReading
