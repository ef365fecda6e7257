#include "printers/targets.h"
#include "receipts/escpos.h"
#include "values/printerdevice.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace printing {
namespace {

// A line to a receipt printer that answers: a network connection or a serial port. Every wait
// on it is bounded by the job's timeout, so a printer that never answers costs the printing
// thread that long and no more.
class Link
{
public:
    explicit Link(QString name) : m_name(std::move(name)) {}
    virtual ~Link() = default;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Why the line could not be opened, or an empty text.
    virtual QString open(int timeoutMs) = 0;
    virtual QIODevice& device() = 0;
    // True when the last wait ended because its time ran out, false when the line was lost.
    virtual bool timedOut() const = 0;
    // Says why a printer gave no answer to the first question.
    virtual QString silent(const QString& seconds) const = 0;
    virtual void close(int timeoutMs) = 0;

    // "the receipt printer at 192.168.1.50:9100"
    const QString& name() const { return m_name; }

private:
    QString m_name;
};

class NetworkLink final : public Link
{
public:
    NetworkLink(const QString& host, quint16 port)
        : Link(u"the receipt printer at %1:%2"_s.arg(host).arg(port)), m_host(host), m_port(port)
    {
    }

    QString open(int timeoutMs) override
    {
        m_socket.connectToHost(m_host, m_port);
        if (m_socket.waitForConnected(timeoutMs)) {
            m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            return {};
        }
        switch (m_socket.error()) {
        case QAbstractSocket::ConnectionRefusedError:
            return name() + u" refused the connection; it may be switched off, or busy with "
                            "another register"_s;
        case QAbstractSocket::HostNotFoundError:
            return u"no receipt printer named %1 was found on the network"_s.arg(m_host);
        case QAbstractSocket::SocketTimeoutError:
            return name() + u" did not answer within %1; it may be switched off or off the "
                            "network"_s.arg(secondsText(timeoutMs));
        default:
            return name() + u" could not be reached: "_s + m_socket.errorString();
        }
    }

    QIODevice& device() override { return m_socket; }

    bool timedOut() const override
    {
        return m_socket.error() == QAbstractSocket::SocketTimeoutError;
    }

    QString silent(const QString& seconds) const override
    {
        return name() + u" took the connection but did not answer within "_s + seconds;
    }

    void close(int timeoutMs) override
    {
        m_socket.disconnectFromHost();
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.waitForDisconnected(timeoutMs);
    }

private:
    QString m_host;
    quint16 m_port;
    QTcpSocket m_socket;
};

class SerialLink final : public Link
{
public:
    SerialLink(const QString& path, int baud)
        : Link(u"the receipt printer on "_s + QDir::toNativeSeparators(path)), m_path(path),
          m_baud(baud)
    {
    }

    QString open(int) override
    {
        m_port.setPortName(m_path);
        if (!m_port.open(QIODevice::ReadWrite)) {
            switch (m_port.error()) {
            case QSerialPort::DeviceNotFoundError:
                return name() + u" is not connected: there is no such port"_s;
            case QSerialPort::PermissionError:
                return u"the register may not open %1 (another program has it open, or the user "
                       "the register runs as is not in the dialout group)"_s.arg(m_path);
            default:
                return name() + u" could not be opened: "_s + m_port.errorString();
            }
        }
        // Eight data bits, no parity, one stop bit, as receipt printers come; the printer holds
        // the register back through its handshake line while its buffer is full.
        if (!m_port.setBaudRate(m_baud) || !m_port.setDataBits(QSerialPort::Data8) ||
            !m_port.setParity(QSerialPort::NoParity) || !m_port.setStopBits(QSerialPort::OneStop) ||
            !m_port.setFlowControl(QSerialPort::HardwareControl))
            return name() + u" could not be set to %1 baud: "_s.arg(m_baud) + m_port.errorString();
        return {};
    }

    QIODevice& device() override { return m_port; }

    bool timedOut() const override { return m_port.error() == QSerialPort::TimeoutError; }

    QString silent(const QString& seconds) const override
    {
        return name() + u" did not answer within "_s + seconds +
               u"; it may be switched off, its cable unplugged, or set to another speed than "_s +
               QString::number(m_baud) + u" baud"_s;
    }

    void close(int) override { m_port.close(); }

private:
    QString m_path;
    int m_baud;
    QSerialPort m_port;
};

// Writes everything given to the line; false when the printer took nothing for the timeout or
// the line was lost.
bool drain(Link& link, int timeoutMs)
{
    QIODevice& device = link.device();
    while (device.bytesToWrite() > 0) {
        if (!device.waitForBytesWritten(timeoutMs))
            return false;
    }
    return device.isOpen();
}

// The bytes a printer sent in answer to a question: one status byte from an ESC/POS printer.
using Answer = std::optional<QByteArray>;

// Asks for one status byte and waits for the answer; nothing when none came. An answer that is
// no status byte comes with whatever else arrived with it, for the reason to show.
Answer ask(Link& link, escpos::Status status, int timeoutMs)
{
    QIODevice& device = link.device();
    // Whatever the printer sent unasked is no answer to this question.
    device.readAll();
    if (device.write(escpos::statusRequest(status)) < 0 || !drain(link, timeoutMs))
        return std::nullopt;
    const QDeadlineTimer deadline(timeoutMs);
    while (device.bytesAvailable() == 0) {
        if (!device.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
    }
    char byte = 0;
    if (!device.getChar(&byte))
        return std::nullopt;
    QByteArray answer(1, byte);
    if (!escpos::isStatusByte(byte))
        answer += device.read(15);
    return answer;
}

std::optional<char> statusOf(const Answer& answer)
{
    if (!answer || !escpos::isStatusByte(answer->front()))
        return std::nullopt;
    return answer->front();
}

// "41 42 43 ..."
QString bytesText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.left(8).toHex(' ').toUpper()) +
           (bytes.size() > 8 ? u" ..."_s : QString());
}

// Why a printer that says it is offline stopped.
QString offline(Link& link, int timeoutMs, const QString& when)
{
    const auto cause = statusOf(ask(link, escpos::Status::OfflineCause, timeoutMs));
    const auto paper =
        cause ? statusOf(ask(link, escpos::Status::RollPaper, timeoutMs)) : std::nullopt;
    switch (escpos::stopCause(cause, paper)) {
    case escpos::Stop::PaperOut:
        return link.name() + u" is out of paper"_s + when;
    case escpos::Stop::CoverOpen:
        return link.name() + u" has its cover open"_s + when;
    case escpos::Stop::Error:
        return link.name() + u" reports an error"_s + when +
               u": a paper jam, the cutter, or the print head too hot"_s;
    case escpos::Stop::Unknown:
        break;
    }
    return link.name() + u" is offline"_s + when;
}

// Sends the stream and waits until the line took all of it; why not, or an empty text.
QString send(Link& link, const QByteArray& stream, int timeoutMs, const QString& document)
{
    if (link.device().write(stream) != stream.size())
        return link.name() + u" could not be sent the %1: "_s.arg(document) +
               link.device().errorString();
    if (!drain(link, timeoutMs)) {
        return link.timedOut()
                   ? link.name() + u" took nothing more of the %1 for %2; it may be out of paper "
                                   "or jammed"_s.arg(document, secondsText(timeoutMs))
                   : link.name() + u" dropped the connection in the middle of the %1; the %1 "
                                   "may be cut short"_s.arg(document);
    }
    return {};
}

Printed exchange(Link& link, const QByteArray& stream, const LinkOptions& options)
{
    const int timeoutMs = options.timeoutMs;
    const QString& document = options.document;
    if (QString why = link.open(timeoutMs); !why.isEmpty())
        return {why};
    const QString seconds = secondsText(timeoutMs);

    // The shop says this printer never answers: the stream goes without a question, and the
    // cashier knows that nothing can tell whether it printed.
    if (!options.askStatus) {
        if (QString why = send(link, stream, timeoutMs, document); !why.isEmpty())
            return {why};
        link.close(timeoutMs);
        return {};
    }

    const Answer before = ask(link, escpos::Status::Printer, timeoutMs);
    if (!before) {
        if (!link.timedOut())
            return {link.name() + u" dropped the connection before the %1"_s.arg(document)};
        // The line stands and nothing came back: a printer on a one-way interface, or a print
        // server that passes nothing back. Its receipt goes all the same, unconfirmed; holding
        // it back would lose every receipt of such a printer.
        if (QString why = send(link, stream, timeoutMs, document); !why.isEmpty())
            return {why};
        link.close(timeoutMs);
        return {{}, true};
    }
    // Something answered that is no ESC/POS printer (another device on the port, a printer set
    // to another command language): it would print the receipt as rubbish, if at all.
    if (!escpos::isStatusByte(before->front()))
        return {link.name() + u" answered the status request with bytes that are no printer "
                              "status (%1): it is no ESC/POS receipt printer, or not set to "
                              "ESC/POS; the %2 was not sent"_s.arg(bytesText(*before), document)};
    if (escpos::reportsOffline(before->front()))
        return {offline(link, timeoutMs, {})};

    if (QString why = send(link, stream, timeoutMs, document); !why.isEmpty())
        return {why};
    // The answer comes once the printer has read everything before the question.
    const Answer after = ask(link, escpos::Status::Printer, timeoutMs);
    if (!after) {
        return {link.timedOut()
                    ? link.name() + u" took the %1 but did not answer within %2; it may not have "
                                    "printed it"_s.arg(document, seconds)
                    : link.name() + u" dropped the connection in the middle of the %1; the %1 "
                                    "may be cut short"_s.arg(document)};
    }
    if (!escpos::isStatusByte(after->front()))
        return {link.name() + u" took the %1 but answered the status request after it with bytes "
                              "that are no printer status (%2), so the register cannot tell "
                              "whether it printed"_s.arg(document, bytesText(*after))};
    if (escpos::reportsOffline(after->front()))
        return {offline(link, timeoutMs, u" (it stopped during the %1)"_s.arg(document))};
    link.close(timeoutMs);
    return {};
}

QString cannotOpen(const QString& name, const QString& path, int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return name + u" is not connected: there is no such device"_s;
    case EACCES:
    case EPERM:
        return u"the register may not write to %1: the user it runs as is not in its group (lp)"_s
            .arg(QDir::toNativeSeparators(path));
    case EBUSY:
        return name + u" is in use by another program"_s;
    default:
        return name + u" could not be opened: "_s + QString::fromLocal8Bit(std::strerror(error));
    }
}

Printed sendToDevice(const QString& path, int baud, const QByteArray& stream,
                     const LinkOptions& options)
{
    const QString name = u"the receipt printer "_s + QDir::toNativeSeparators(path);
    // Only a printer device is written to, never a file, a pipe or the null device that the
    // path names, or that a link there leads to.
    if (const QString refused = PrinterDevice::refusalOf(path); !refused.isEmpty())
        return {name + u' ' + refused};
    // Never waits: not for a serial line's carrier, nor for a printer that holds the write back.
    // Links are followed (a serial adapter's stable name under /dev/serial/by-id is one); what
    // was opened is looked at again below, so a link swapped meanwhile gains nothing. Without
    // O_CREAT nothing is made where no device is, and opening writes nothing.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {cannotOpen(name, path, errno)};
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        return {cannotOpen(name, path, error)};
    }
    if (const QString refused = PrinterDevice::refusal(opened); !refused.isEmpty()) {
        ::close(fd);
        return {name + u' ' + refused};
    }
    // A serial port (a USB adapter, a built-in port) is a terminal line; a printer device file
    // is none.
    if (::isatty(fd)) {
        ::close(fd);
        SerialLink link(path, baud);
        return exchange(link, stream, options);
    }
    const QString result = writeDeviceFile(fd, name, stream, options.timeoutMs, options.document);
    ::close(fd);
    return {result};
}

} // namespace

// A printer device file (/dev/usb/lp0) is written and never read: the printer's answers do not
// come back through it. A printer that stops taking data holds the write back, for the timeout.
QString writeDeviceFile(int fd, const QString& name, const QByteArray& stream, int timeoutMs,
                        const QString& document)
{
    qsizetype sent = 0;
    while (sent < stream.size()) {
        const ssize_t written =
            ::write(fd, stream.constData() + sent, size_t(stream.size() - sent));
        if (written > 0) {
            sent += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN)
            return name + u" refused the %1: "_s.arg(document) +
                   QString::fromLocal8Bit(std::strerror(errno));
        pollfd wait{fd, POLLOUT, 0};
        const int ready = ::poll(&wait, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return name + u" took nothing more of the %1 for %2; it may be out of paper or "
                          "switched off"_s.arg(document, secondsText(timeoutMs));
        if (ready < 0 || (wait.revents & (POLLERR | POLLHUP)) != 0)
            return name +
                   u" went away in the middle of the %1; the %1 may be cut short"_s.arg(document);
    }
    return {};
}

Printed sendToReceiptPrinter(const Settings::Printer& printer, int baud, const QByteArray& stream,
                             const LinkOptions& options)
{
    if (printer.output == Settings::Printer::Output::Network) {
        NetworkLink link(printer.place, printer.port);
        return exchange(link, stream, options);
    }
    return sendToDevice(printer.place, baud, stream, options);
}

} // namespace printing
