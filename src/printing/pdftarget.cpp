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
    const QString path = QDir(folder).filePath(pdfFileName(job.receipt));
    // The file appears whole or not at all: a reader never finds half a receipt.
    QSaveFile file(path);
    const auto failed = [&path](const QString& reason) {
        return u"the receipt PDF %1 could not be written: %2"_s.arg(QDir::toNativeSeparators(path),
                                                                    reason);
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setTitle(u"Receipt %1"_s.arg(job.receipt.saleNumber));
        writer.setCreator(u"kel"_s);
        if (!drawReceiptPages(writer, layoutReceipt(job.receipt, paper.columns), paper))
            return failed(file.errorString());
    }
    if (!file.commit())
        return failed(file.errorString());
    return {};
}

} // namespace printing
