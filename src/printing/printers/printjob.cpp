#include "printers/printjob.h"

#include "printers/targets.h"
#include "receipts/escposreceipt.h"

using namespace Qt::StringLiterals;

namespace printing {
namespace {

escpos::StreamOptions streamOptions(const Job& job)
{
    const Settings::Values& settings = job.settings;
    escpos::StreamOptions options;
    options.page =
        settings.codePage == Settings::CodePage::Pc858 ? CodePage::Pc858 : CodePage::Pc437;
    options.picture = settings.image == Settings::Image::Yes    ? escpos::Picture::Always
                      : settings.image == Settings::Image::Auto ? escpos::Picture::WhenTextLacks
                                                                : escpos::Picture::Never;
    options.copies = copiesOf(job);
    // The drawer opens for the sale being paid, or when the cashier opens it; never for a copy
    // printed later nor a report.
    if (job.drawerOnly || (!job.receipt.copy && !job.report))
        options.kick = settings.kick == Settings::Kick::Pin2   ? escpos::DrawerKick::Pin2
                       : settings.kick == Settings::Kick::Pin5 ? escpos::DrawerKick::Pin5
                                                               : escpos::DrawerKick::None;
    return options;
}

// A sale number is a whole number and a report's stem the program's own; anything else in them
// is kept out of the file name.
QString fileNamePart(QString text)
{
    for (QChar& c : text) {
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'_') || c.unicode() > 0x7F)
            c = u'_';
    }
    return text;
}

} // namespace

Printed run(const Job& job)
{
    const auto paper = paperWidth(job.settings.width, job.settings.columns, job.settings.dots);
    if (!paper)
        return {u"the paper width of %1 mm is not one the receipt can be laid out for"_s.arg(
            job.settings.width)};
    if (job.drawerOnly && !job.settings.printer.isEscPos())
        return {u"the cash drawer opens only through an escpos: receipt printer"_s};
    switch (job.settings.printer.output) {
    case Settings::Printer::Output::None:
        return {};
    case Settings::Printer::Output::Pdf:
        return {printToPdf(job, *paper)};
    case Settings::Printer::Output::SystemQueue:
        return {printToQueue(job, *paper)};
    case Settings::Printer::Output::Network:
    case Settings::Printer::Output::Device:
        return sendToReceiptPrinter(job.settings.printer, job.settings.baud,
                                    receiptPrinterStream(job, *paper),
                                    {job.timeoutMs, job.settings.askStatus, documentKind(job)});
    }
    return {};
}

QString documentKind(const Job& job)
{
    return job.drawerOnly ? u"drawer command"_s : job.report ? u"report"_s : u"receipt"_s;
}

ReceiptLayout layoutOf(const Job& job, int columns)
{
    return job.report ? layoutReport(*job.report, columns) : layoutReceipt(job.receipt, columns);
}

QString documentName(const Job& job)
{
    return job.report ? job.report->title : u"Receipt %1"_s.arg(job.receipt.saleNumber);
}

int copiesOf(const Job& job)
{
    return job.report ? 1 : job.settings.copies;
}

QByteArray receiptPrinterStream(const Job& job, const PaperWidth& paper)
{
    const escpos::StreamOptions options = streamOptions(job);
    return job.drawerOnly ? escpos::drawerOnly(options.kick)
                          : escpos::layoutStream(layoutOf(job, paper.columns), paper, options);
}

QString pdfFileName(const Receipt& receipt)
{
    return u"receipt-%1%2.pdf"_s.arg(fileNamePart(receipt.saleNumber),
                                     receipt.copy ? u"-copy"_s : QString());
}

QString pdfFileName(const Job& job)
{
    return job.report ? fileNamePart(job.report->fileStem) + u".pdf"_s : pdfFileName(job.receipt);
}

QString secondsText(int ms)
{
    if (ms == 1000)
        return u"1 second"_s;
    if (ms % 1000 == 0)
        return u"%1 seconds"_s.arg(ms / 1000);
    return u"%1 seconds"_s.arg(QString::number(ms / 1000.0, 'g', 3));
}

} // namespace printing
