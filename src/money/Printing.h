#pragma once

#include <QString>
#include <memory>

class PageDocument;
class QWidget;

// Where printed pages go: a print preview from which the clerk prints them (or saves them as PDF
// where no printer is set up), or a PDF file at a place the clerk names. A layer of its own, so
// that tests put a recorder in its place; the real one is used until a test installs another.
namespace Printing {

class Output
{
public:
    virtual ~Output() = default;
    // Shows the pages in a print preview; true when they were printed.
    virtual bool preview(QWidget* parent, const PageDocument& document) = 0;
    // Asks where to save a PDF, offering the name; empty when the clerk cancels.
    virtual QString pdfPath(QWidget* parent, const QString& suggestedName) = 0;
};

Output& output();
void install(std::unique_ptr<Output> output);

// Saves the pages as a PDF where the clerk says, showing the progress of a long document; says
// so when the file cannot be written. True when it was written.
bool savePdf(QWidget* parent, const PageDocument& document);

} // namespace Printing
