/*
 * Sends printed pages through a replaceable Output. output() returns the layer kept in a
 * function-static slot and creates the real, Qt-backed one there unless install() has already
 * placed another. RealOutput builds a high-resolution printer from the document's title and page
 * layout, and its preview dialog repaints through PageOutput::render each time it asks. savePdf
 * asks the current Output for a path, then writes the file while a progress dialog runs. The slot
 * is shared by the whole process, so an installed layer stays until it is replaced.
 */
#include "Printing.h"

#include "PageDocument.h"

#include <Seams.h>
#include <modFunction.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStandardPaths>

namespace Printing {

namespace {

class RealOutput : public Output
{
public:
    bool preview(QWidget* parent, const PageDocument& document) override
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(document.title());
        printer.setPageLayout(document.layout());
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setWindowTitle(document.title() + QStringLiteral(" - 打印预览"));
        dialog.resize(900, 700);
        // The lambda holds the document by reference, which stays valid because the modal exec()
        // returns before preview does.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [&document](QPrinter* target) { PageOutput::render(*target, document); });
        // The preview closes as accepted once its pages went to the printer or the file.
        return dialog.exec() == QDialog::Accepted;
    }

    QString pdfPath(QWidget* parent, const QString& suggestedName) override
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileDialog::getSaveFileName(parent, QStringLiteral("保存为PDF文件"),
            QDir(folder).filePath(suggestedName), QStringLiteral("PDF 文件 (*.pdf)"));
    }
};

std::unique_ptr<Output>& slot()
{
    // A function-local static exists at its first use from any caller, whatever order static
    // objects are initialised in.
    static std::unique_ptr<Output> layer;
    return layer;
}

} // namespace

Output& output()
{
    // An empty slot gets the real output, including after install() was given an empty pointer.
    if (!slot())
        slot() = std::make_unique<RealOutput>();
    return *slot();
}

void install(std::unique_ptr<Output> layer)
{
    slot() = std::move(layer);
}

bool savePdf(QWidget* parent, const PageDocument& document)
{
    QString path = output().pdfPath(parent, document.title() + QStringLiteral(".pdf"));
    if (path.isEmpty())
        return false;
    // The extension is added only when it is missing: "收据_2026-000123" gains ".pdf", while "a.PDF"
    // is kept as it is.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QProgressDialog progress(
        QStringLiteral("正在生成 PDF 文件..."), QStringLiteral("取消"), 0, document.pageCount(), parent);
    progress.setWindowTitle(modFunction::AppTitle());
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only when writing lasts longer than 800 ms, so a short document does not
    // flash a window.
    progress.setMinimumDuration(800);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    // The callback moves the bar to the number of pages done and returns false once the clerk has
    // pressed cancel.
    const bool written = PageOutput::writePdf(document, path, &error, [&progress](int done) {
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    QApplication::restoreOverrideCursor();
    progress.reset();
    // A failure that came with no error text shows no message.
    if (!written && !error.isEmpty())
        modFunction::ShowMessage(error, 64, parent);
    else if (written)
        modFunction::ShowMessage(
            QStringLiteral("已保存为 %1").arg(QDir::toNativeSeparators(path)), 64, parent);
    return written;
}

} // namespace Printing
