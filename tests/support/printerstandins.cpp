#include "support/printerstandins.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Status bytes: bits 1 and 4 are always set. Printer status: bit 3 offline. Offline cause:
// bit 5 printing stopped at the paper end. Roll paper: bits 5 and 6 the paper-end sensor.
constexpr char online = 0x12;
// 0x1A on the wire; the two below are 0x32 and 0x72.
constexpr char offline = 0x12 | 0x08;
constexpr char stoppedAtPaperEnd = 0x12 | 0x20;
constexpr char paperEnd = 0x12 | 0x60;

// How far into the receipt a printer that drops the line gets: past the first lines, well
// short of the end.
constexpr qsizetype bytesBeforeDrop = 40;

} // namespace

int PrinterStandIn::cuts() const
{
    return int(decoded().commands.count(u"GS V 66 0"_s));
}

int PrinterStandIn::drawerPulses() const
{
    return int(decoded().commands.filter(QRegularExpression(u"^ESC p "_s)).size());
}

QStringList PrinterStandIn::lines() const
{
    QStringList result;
    // Runs of spaces shrink to one, so the padding between columns does not matter.
    for (const QString& line : decoded().lines)
        result << line.simplified();
    return result;
}

void PrinterStandIn::hangUp()
{
    // Set before the link is broken, so that take() ignores bytes still arriving.
    m_dropped = true;
    drop();
}

void PrinterStandIn::startConnection()
{
    m_connections.append(QByteArray());
    m_connectionStart = m_received.size();
    m_answered = 0;
    m_dropped = false;
}

void PrinterStandIn::take(QIODevice& link, const QByteArray& bytes)
{
    if (m_dropped)
        return;
    QByteArray& connection = m_connections.last();
    m_received += bytes;
    connection += bytes;
    const QStringList requests = decode(connection).commands.filter(u"DLE EOT "_s);
    for (; m_answered < requests.size(); ++m_answered) {
        const int asked = requests.at(m_answered).mid(8).toInt();
        switch (m_behaviour) {
        case Behaviour::Silent:
            continue;
        case Behaviour::OutOfPaper:
            link.putChar(asked == 1 ? offline : asked == 2 ? stoppedAtPaperEnd : paperEnd);
            continue;
        case Behaviour::RunsOutOfPaper:
            link.putChar(m_answered == 0 ? online
                         : asked == 1    ? offline
                         : asked == 2    ? stoppedAtPaperEnd
                                         : paperEnd);
            continue;
        case Behaviour::DropsMidReceipt:
            if (m_answered == 0)
                link.putChar(online);
            continue;
        case Behaviour::Prints:
            link.putChar(online);
            continue;
        case Behaviour::Babbles:
        case Behaviour::BabblesAfter:
            if (m_behaviour == Behaviour::BabblesAfter && m_answered == 0)
                link.putChar(online);
            else
                link.write("HTTP/1.1 400 Bad Request\r\n");
            continue;
        }
    }
    // The first status request is three bytes; the drop comes a little way into the receipt.
    const qsizetype dropAt = 3 + bytesBeforeDrop;
    if (m_behaviour == Behaviour::DropsMidReceipt && m_answered > 0 && connection.size() > dropAt) {
        m_dropped = true;
        // What came after the drop never reached the paper.
        m_received.chop(connection.size() - dropAt);
        connection.truncate(dropAt);
        drop();
    }
    // Past the paper's end nothing reaches the paper; the questions are still answered.
    if (m_behaviour == Behaviour::RunsOutOfPaper && m_answered > 0 && connection.size() > dropAt)
        m_received.truncate(m_connectionStart + dropAt);
}

// --- A network printer ---

NetworkPrinterStandIn::NetworkPrinterStandIn(Behaviour behaviour) : PrinterStandIn(behaviour)
{
    // No port is given, so the system picks a free one, which setting() reads back.
    if (!m_server.listen(QHostAddress::LocalHost))
        qWarning("the printer stand-in cannot listen: %s", qPrintable(m_server.errorString()));
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // A number here, unlike the base class's list of the same name.
            ++m_connections;
            startConnection();
            m_socket = socket;
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket] { take(*socket, socket->readAll()); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString NetworkPrinterStandIn::setting() const
{
    return u"escpos:tcp://127.0.0.1:%1"_s.arg(m_server.serverPort());
}

quint16 NetworkPrinterStandIn::closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = probe.serverPort();
    // The probe only finds a port that was free; closing it leaves nothing of its own listening
    // there.
    probe.close();
    return port;
}

void NetworkPrinterStandIn::drop()
{
    if (m_socket)
        m_socket->abort();
}

// --- A printer lost off the network ---

FullListener::FullListener()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A backlog of none holds one connection, which nobody takes; the connections after it wait
    // for an answer that does not come.
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 0) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        qWarning("no listener for a full backlog: %s", std::strerror(errno));
        return;
    }
    for (int i = 0; i < 2; ++i) {
        const int waiting = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (waiting < 0)
            return;
        m_waiting << waiting;
        if (::connect(waiting, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS)
            return;
    }
    m_port = ntohs(address.sin_port);
}

FullListener::~FullListener()
{
    for (const int waiting : std::as_const(m_waiting))
        ::close(waiting);
    if (m_listener >= 0)
        ::close(m_listener);
}

// --- A serial printer ---

SerialPrinterStandIn::SerialPrinterStandIn(Behaviour behaviour) : PrinterStandIn(behaviour) {}

SerialPrinterStandIn::~SerialPrinterStandIn()
{
    m_printerEnd.close();
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        // socat gets five seconds to end by itself before it is killed.
        if (!m_socat.waitForFinished(5000))
            m_socat.kill();
        m_socat.waitForFinished(5000);
    }
}

bool SerialPrinterStandIn::start()
{
    if (!m_folder.isValid()) {
        qWarning("no folder for the pseudo-terminals");
        return false;
    }
    const QString printer = m_folder.filePath(u"printer"_s);
    const QString till = m_folder.filePath(u"till"_s);
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_socat.start(u"socat"_s,
                  {u"pty,raw,echo=0,link="_s + printer, u"pty,raw,echo=0,link="_s + till});
    if (!m_socat.waitForStarted(5000)) {
        qWarning("socat did not start: %s", qPrintable(m_socat.errorString()));
        return false;
    }
    // A started process may not have made its links yet, so both are awaited before the port is
    // opened.
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(printer) && QFileInfo::exists(till); },
                         5000)) {
        qWarning("socat made no pseudo-terminals");
        return false;
    }
    m_printerEnd.setPortName(printer);
    if (!m_printerEnd.open(QIODevice::ReadWrite)) {
        qWarning("the printer's end cannot be opened: %s", qPrintable(m_printerEnd.errorString()));
        return false;
    }
    // The serial line has no connections to accept, so everything from here on counts as one.
    startConnection();
    connect(&m_printerEnd, &QSerialPort::readyRead, this,
            [this] { take(m_printerEnd, m_printerEnd.readAll()); });
    return true;
}

QString SerialPrinterStandIn::setting() const
{
    return u"escpos:"_s + m_folder.filePath(u"till"_s);
}

void SerialPrinterStandIn::drop()
{
    m_printerEnd.close();
}
