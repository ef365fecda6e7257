#include "printers/targets.h"
#include "receipts/receiptlayout.h"
#include "receipts/receiptpages.h"

#include <QBuffer>
#include <QPdfWriter>

#include <cups/cups.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace printing {
namespace {

// What the print service itself says went wrong, as it says it.
QString lastCupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

struct HttpClose
{
    void operator()(http_t* http) const { httpClose(http); }
};
struct IppDelete
{
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

// What the print service tells of a queue before anything is sent to it.
struct QueueState
{
    bool found = false;
    bool accepting = true;
    bool stopped = false;
    // Why the queue is as it is, in the words of whoever stopped or rejected it.
    QString message;
    QStringList reasons;
    // A queue without a driver passes what it is sent to the printer as it stands.
    bool raw = false;
};

QString textOf(ipp_t* response, const char* name)
{
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    return attribute ? QString::fromUtf8(ippGetString(attribute, 0, nullptr)) : QString();
}

// The queue's state, or an empty optional when the service gave no answer (the reason is then
// cupsLastErrorString()).
std::optional<QueueState> queueState(http_t* http, const QByteArray& queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-state", "printer-state-message",
                                         "printer-state-reasons", "printer-is-accepting-jobs",
                                         "printer-make-and-model"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  std::size(wanted), nullptr, wanted);
    // cupsDoRequest frees the request.
    const IppMessage response(cupsDoRequest(http, request, "/"));
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        return QueueState{};
    if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE)
        return std::nullopt;
    QueueState state;
    state.found = true;
    if (ipp_attribute_t* accepting =
            ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        state.accepting = ippGetBoolean(accepting, 0);
    if (ipp_attribute_t* printerState =
            ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
        state.stopped = ippGetInteger(printerState, 0) == IPP_PSTATE_STOPPED;
    state.message = textOf(response.get(), "printer-state-message").trimmed();
    if (ipp_attribute_t* reasons =
            ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(reasons); ++i) {
            const QString reason = QString::fromUtf8(ippGetString(reasons, i, nullptr));
            // "paused" is what stopped says already.
            if (reason != u"none" && reason != u"paused")
                state.reasons << reason;
        }
    }
    // The name CUPS gives every queue that was set up without a driver.
    state.raw = textOf(response.get(), "printer-make-and-model") == u"Local Raw Printer";
    return state;
}

// ": out of paper", or nothing when the queue gives no reason.
QString because(const QueueState& state)
{
    if (!state.message.isEmpty())
        return u": "_s + state.message;
    if (!state.reasons.isEmpty())
        return u": "_s + state.reasons.join(u", "_s);
    return {};
}

// The receipt as a PDF, in memory, for a queue with a driver that prints it.
std::optional<QByteArray> receiptPdf(const Job& job, const PaperWidth& paper)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(documentName(job));
        writer.setCreator(u"kel"_s);
        if (!drawReceiptPages(writer, layoutOf(job, paper.columns), paper))
            return std::nullopt;
    }
    return pdf;
}

// Gives the queue the job and its data; what the queue took of a job it refused is cancelled, so
// that nothing of it prints later. Empty when the queue took it all.
QString submit(http_t* http, const QByteArray& queue, const Job& job, const QByteArray& data,
               const char* format, int copies, const QString& name)
{
    const QString document = job.report ? u"report"_s : u"receipt"_s;
    const QByteArray title = documentName(job).toUtf8();
    cups_option_t* options = nullptr;
    int optionCount = cupsAddOption("copies", QByteArray::number(copies).constData(), 0, &options);
    const int jobId =
        cupsCreateJob(http, queue.constData(), title.constData(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    const auto refused = [&] {
        return u"%1 refused the %2: %3"_s.arg(name, document, lastCupsError());
    };
    if (jobId == 0)
        return refused();
    if (cupsStartDocument(http, queue.constData(), jobId, title.constData(), format, 1) !=
            HTTP_STATUS_CONTINUE ||
        cupsWriteRequestData(http, data.constData(), size_t(data.size())) != HTTP_STATUS_CONTINUE) {
        // The job's answer is read all the same, for the service's reason; what was taken of the
        // job is not left to print later.
        cupsFinishDocument(http, queue.constData());
        const QString reason = refused();
        cupsCancelJob2(http, queue.constData(), jobId, 0);
        return reason;
    }
    if (cupsFinishDocument(http, queue.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return refused();
    return {};
}

} // namespace

QString printToQueue(const Job& job, const PaperWidth& paper)
{
    const QString document = job.report ? u"report"_s : u"receipt"_s;
    // The print service is looked for afresh for every job (CUPS_SERVER, client.conf), as the
    // lp command does: one that was set up or moved while the register ran is found.
    cupsSetServer(nullptr);
    // A socket's path, or a host with the port CUPS uses for it.
    QString server = QString::fromUtf8(cupsServer());
    if (!server.startsWith(u'/'))
        server += u':' + QString::number(ippPort());
    const Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                                       cupsEncryption(), 1, job.timeoutMs, nullptr));
    if (!http)
        return u"the print service is not running: no CUPS answers at %1"_s.arg(server);
    // No wait on the service is longer than on any other printer.
    httpSetTimeout(http.get(), job.timeoutMs / 1000.0, nullptr, nullptr);

    QByteArray queue = job.settings.printer.place.toUtf8();
    if (queue.isEmpty()) {
        const char* fallback = cupsGetDefault2(http.get());
        if (!fallback)
            return u"this computer has no default print queue"_s;
        queue = fallback;
    }
    const QString name = u"the print queue %1"_s.arg(QString::fromUtf8(queue));
    const std::optional<QueueState> state = queueState(http.get(), queue);
    if (!state)
        return u"the print service did not say how %1 is: %2"_s.arg(name, lastCupsError());
    if (!state->found)
        return u"this computer has no print queue named %1"_s.arg(QString::fromUtf8(queue));
    if (!state->accepting)
        return name + u" does not accept jobs"_s + because(*state);
    // A job given to a stopped queue would print whenever the queue is started again, perhaps
    // after the cashier printed the receipt some other way: it is not sent.
    if (state->stopped)
        return name + u" is stopped"_s + because(*state);

    // A raw queue is the way a receipt printer is added to CUPS: it is sent what the printer
    // itself is sent on a link of its own, cut and drawer pulse included, copies and all. Any
    // other queue gets the PDF and prints its copies.
    QByteArray data;
    const char* format = CUPS_FORMAT_PDF;
    int copies = copiesOf(job);
    if (state->raw) {
        data = receiptPrinterStream(job, paper);
        format = CUPS_FORMAT_RAW;
        copies = 1;
    } else if (const std::optional<QByteArray> pdf = receiptPdf(job, paper)) {
        data = *pdf;
    } else {
        return u"the %1 for %2 could not be drawn"_s.arg(document, name);
    }

    return submit(http.get(), queue, job, data, format, copies, name);
}

} // namespace printing
