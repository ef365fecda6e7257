#pragma once

#include "printers/printjob.h"
#include "receipts/paper.h"

#include <QByteArray>

// The places a receipt goes, one file each. Each gives why it failed, or an empty text.
namespace printing {

// pdftarget.cpp: a PDF file in the folder the settings name.
QString printToPdf(const Job& job, const PaperWidth& paper);

// queuetarget.cpp: a print queue of the system, through CUPS: the PDF, or for a raw queue (a
// receipt printer added to CUPS) the receipt printer's own byte stream.
QString printToQueue(const Job& job, const PaperWidth& paper);

// escposlink.cpp: the byte stream to an ESC/POS receipt printer on the network, on a serial port
// or behind a printer device file. A printer on the network or a serial line is asked for its
// status before the receipt, so that one that is off, out of paper or open is named as such, and
// again after it, so that one that dropped the receipt halfway is found out. One that never
// answers (a one-way interface, a print server that passes nothing back) is sent the receipt all
// the same, which then goes out unconfirmed. A device path is written only when it names a
// printer device (see core/printerdevice.h).
struct LinkOptions
{
    int timeoutMs = printerTimeoutMs;
    // False: the stream is sent without a question (the printer is known never to answer).
    bool askStatus = true;
    // What the reasons call what was sent: "receipt", "report".
    QString document;
};
Printed sendToReceiptPrinter(const Settings::Printer& printer, int baud, const QByteArray& stream,
                             const LinkOptions& options);

// Writes stream into an opened, non-blocking printer device file (name says which in a failure's
// reason), waiting at most timeoutMs each time the device takes nothing more.
QString writeDeviceFile(int fd, const QString& name, const QByteArray& stream, int timeoutMs,
                        const QString& document);

} // namespace printing
