/*
 * Writes a job as one PDF into the folder the settings name, giving an empty text or the reason it
 * failed. The pages go to a temporary file that takes the final name only at the commit, replacing
 * a file already there.
 */
#include "printing/receiptlayout.h"
#include "printing/receiptpages.h"
#include "printing/targets.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace printing {

QString printToPdf(const Job& job, const PaperWidth& paper)
{
    const QString folder = job.settings.printer.place;
    if (!QFileInfo(folder).isDir())
        return u"the folder %1 for the receipt PDFs is not there"_s.arg(
            QDir::toNativeSeparators(folder));
    const QString path = QDir(folder).filePath(pdfFileName(job));
    // The file appears whole or not at all: a reader never finds half a receipt.
    QSaveFile file(path);
    const auto failed = [&](const QString& reason) {
        return u"the %1 PDF %2 could not be written: %3"_s.arg(
            job.report ? u"report"_s : u"receipt"_s, QDir::toNativeSeparators(path), reason);
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    {
        // The writer lives in its own block so that it is gone before the commit. Returning early
        // leaves the file uncommitted, and QSaveFile then discards what was written.
        QPdfWriter writer(&file);
        writer.setTitle(documentName(job));
        writer.setCreator(u"kel"_s);
        if (!drawReceiptPages(writer, layoutOf(job, paper.columns), paper))
            return failed(file.errorString());
    }
    if (!file.commit())
        return failed(file.errorString());
    return {};
}

} // namespace printing
