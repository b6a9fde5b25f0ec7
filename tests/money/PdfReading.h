#pragma once

#include <QString>
#include <QStringList>

// A PDF file read back with poppler's tools, as someone checking a printout would.
namespace PdfReading {

int pages(const QString& pdf); // -1 when it cannot be read
QString text(const QString& pdf, int page); // the text of one page (from 1)
// The fonts of the file, one line each: name and whether it is embedded ("yes"/"no").
QStringList fonts(const QString& pdf);
// Whether poppler's tools are there; tests skip nothing: the setup installs them.
bool available();

} // namespace PdfReading
