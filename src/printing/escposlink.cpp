#include "printing/escpos.h"
#include "printing/targets.h"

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

// Asks for one status byte and waits for it; nothing when none came.
std::optional<char> ask(Link& link, escpos::Status status, int timeoutMs)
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
    return byte;
}

// Why a printer that says it is offline stopped.
QString offline(Link& link, int timeoutMs, const QString& when)
{
    const auto cause = ask(link, escpos::Status::OfflineCause, timeoutMs);
    const auto paper = cause ? ask(link, escpos::Status::RollPaper, timeoutMs) : std::nullopt;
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

// `document` names what is printed in the reasons: "receipt", "report".
QString exchange(Link& link, const QByteArray& stream, int timeoutMs, const QString& document)
{
    if (QString why = link.open(timeoutMs); !why.isEmpty())
        return why;
    const QString seconds = secondsText(timeoutMs);
    const QString cutShort =
        link.name() +
        u" dropped the connection in the middle of the %1; the %1 may be cut short"_s.arg(document);

    const auto before = ask(link, escpos::Status::Printer, timeoutMs);
    if (!before) {
        return link.timedOut()
                   ? link.silent(seconds)
                   : link.name() + u" dropped the connection before the %1"_s.arg(document);
    }
    if (escpos::reportsOffline(*before))
        return offline(link, timeoutMs, {});

    if (link.device().write(stream) != stream.size())
        return link.name() + u" could not be sent the %1: "_s.arg(document) +
               link.device().errorString();
    if (!drain(link, timeoutMs)) {
        return link.timedOut()
                   ? link.name() + u" took nothing more of the %1 for %2; it "
                                   "may be out of paper or jammed"_s.arg(document, seconds)
                   : cutShort;
    }
    // The answer comes once the printer has read everything before the question.
    const auto after = ask(link, escpos::Status::Printer, timeoutMs);
    if (!after) {
        return link.timedOut()
                   ? link.name() + u" took the %1 but did not answer within "
                                   "%2; it may not have printed it"_s.arg(document, seconds)
                   : cutShort;
    }
    if (escpos::reportsOffline(*after))
        return offline(link, timeoutMs, u" (it stopped during the %1)"_s.arg(document));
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

QString sendToDevice(const QString& path, int baud, const QByteArray& stream, int timeoutMs,
                     const QString& document)
{
    const QString name = u"the receipt printer "_s + QDir::toNativeSeparators(path);
    // Never waits: not for a serial line's carrier, nor for a printer that holds the write back.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return cannotOpen(name, path, errno);
    // A serial port (a USB adapter, a built-in port) is a terminal line; a printer device file
    // is none.
    if (::isatty(fd)) {
        ::close(fd);
        SerialLink link(path, baud);
        return exchange(link, stream, timeoutMs, document);
    }
    const QString result = writeDeviceFile(fd, name, stream, timeoutMs, document);
    ::close(fd);
    return result;
}

} // namespace

QString sendToReceiptPrinter(const Settings::Printer& printer, int baud, const QByteArray& stream,
                             int timeoutMs, const QString& document)
{
    if (printer.output == Settings::Printer::Output::Network) {
        NetworkLink link(printer.place, printer.port);
        return exchange(link, stream, timeoutMs, document);
    }
    return sendToDevice(printer.place, baud, stream, timeoutMs, document);
}

} // namespace printing
