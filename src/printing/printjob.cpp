#include "printing/printjob.h"

#include "printing/escposreceipt.h"
#include "printing/targets.h"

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
    options.copies = settings.copies;
    // The drawer opens for the sale being paid, never for a copy printed later.
    if (!job.receipt.copy)
        options.kick = settings.kick == Settings::Kick::Pin2   ? escpos::DrawerKick::Pin2
                       : settings.kick == Settings::Kick::Pin5 ? escpos::DrawerKick::Pin5
                                                               : escpos::DrawerKick::None;
    return options;
}

} // namespace

QString run(const Job& job)
{
    const auto paper = paperWidth(job.settings.width);
    if (!paper)
        return u"the paper width of %1 mm is not one the receipt can be laid out for"_s.arg(
            job.settings.width);
    switch (job.settings.printer.output) {
    case Settings::Printer::Output::None:
        return {};
    case Settings::Printer::Output::Pdf:
        return printToPdf(job, *paper);
    case Settings::Printer::Output::SystemQueue:
        return printToQueue(job, *paper);
    case Settings::Printer::Output::Network:
    case Settings::Printer::Output::Device:
        return sendToReceiptPrinter(job.settings.printer, job.settings.baud,
                                    escpos::receiptStream(job.receipt, *paper, streamOptions(job)),
                                    job.timeoutMs);
    }
    return {};
}

QString pdfFileName(const Receipt& receipt)
{
    // A sale number is a whole number; anything else in it is kept out of the file name.
    QString number = receipt.saleNumber;
    for (QChar& c : number) {
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'_') || c.unicode() > 0x7F)
            c = u'_';
    }
    return u"receipt-%1%2.pdf"_s.arg(number, receipt.copy ? u"-copy"_s : QString());
}

QString secondsText(int ms)
{
    if (ms == 1000)
        return u"1 second"_s;
    // Whole seconds are divided as integers: 5000 gives "5 seconds".
    if (ms % 1000 == 0)
        return u"%1 seconds"_s.arg(ms / 1000);
    // Three significant digits, with no trailing zeros: 1500 gives "1.5 seconds" and 12345 gives
    // "12.3 seconds".
    return u"%1 seconds"_s.arg(QString::number(ms / 1000.0, 'g', 3));
}

} // namespace printing
