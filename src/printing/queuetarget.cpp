/*
 * Draws a job's pages to a print queue of the system, giving an empty text or the reason it
 * failed.
 */
#include "printing/receiptlayout.h"
#include "printing/receiptpages.h"
#include "printing/targets.h"

#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::StringLiterals;

namespace printing {

QString printToQueue(const Job& job, const PaperWidth& paper)
{
    const QString queue = job.settings.printer.place;
    // An empty place means the system's default queue; the null check below covers both lookups,
    // each with its own message.
    const QPrinterInfo info =
        queue.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(queue);
    if (info.isNull())
        return queue.isEmpty() ? u"this computer has no default print queue"_s
                               : u"this computer has no print queue named %1"_s.arg(queue);
    const QString name = u"the print queue %1"_s.arg(info.printerName());
    if (info.state() == QPrinter::Error)
        return name + u" reports an error"_s;

    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(documentName(job));
    printer.setCreator(u"kel"_s);
    // Puts the origin at the corner of the paper instead of the corner of the printable area.
    printer.setFullPage(true);
    // The pages are drawn once here; the copies are left to the printing system.
    printer.setCopyCount(copiesOf(job));
    // The state is read after drawing, so an error or abort that arises meanwhile is reported too.
    if (!drawReceiptPages(printer, layoutOf(job, paper.columns), paper) ||
        printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        return name + u" did not take the "_s + (job.report ? u"report"_s : u"receipt"_s);
    return {};
}

} // namespace printing
