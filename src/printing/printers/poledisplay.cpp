#include "printers/poledisplay.h"

#include "receipts/codepages.h"

#include <QDir>
#include <QMutexLocker>
#include <QSerialPort>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

constexpr char esc = 0x1b;
constexpr char us = 0x1f;
constexpr char clearScreen = 0x0c;
constexpr char home = 0x0b;

} // namespace

struct PoleDisplay::Port
{
    QSerialPort serial;
};

PoleDisplay::PoleDisplay(const QString& device, int baud, QObject* parent)
    : QObject(parent), m_device(device), m_baud(baud)
{
}

PoleDisplay::~PoleDisplay()
{
    if (!m_thread)
        return;
    // Queued behind the write asked for, so the thread ends once it is done.
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            delete m_port;
            m_port = nullptr;
            m_thread->quit();
        },
        Qt::QueuedConnection);
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

QString PoleDisplay::fitted(const QString& line)
{
    // Counted in characters as the customer reads them, not in UTF-16 units.
    QList<uint> characters = line.toUcs4();
    if (characters.size() > columns)
        characters.resize(columns);
    QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()),
                                     characters.size());
    return text + QString(columns - int(characters.size()), u' ');
}

QByteArray PoleDisplay::opening()
{
    const char bytes[] = {esc, '@', clearScreen};
    return QByteArray(bytes, sizeof bytes);
}

QByteArray PoleDisplay::frame(const QString& line1, const QString& line2)
{
    const auto bytes = [](const QString& line) {
        QByteArray out;
        for (const uint character : fitted(line).toUcs4()) {
            const std::optional<char> byte =
                printing::codePageByte(printing::CodePage::Pc437, char32_t(character));
            out += byte.value_or('?');
        }
        return out;
    };
    // Home and a move to the second line, rather than a clear: the lines are written whole, so
    // nothing of the texts before is left, and the display does not flicker between them.
    const char secondLine[] = {us, '$', 1, 2};
    return QByteArray(1, home) + bytes(line1) + QByteArray(secondLine, sizeof secondLine) +
           bytes(line2);
}

void PoleDisplay::show(const QString& line1, const QString& line2)
{
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(u"kel pole display"_s);
        m_worker = new QObject;
        m_worker->moveToThread(m_thread);
        m_thread->start();
    }
    QMutexLocker locker(&m_lock);
    m_pending = frame(line1, line2);
    if (std::exchange(m_asked, true))
        return;
    ++m_writes;
    QMetaObject::invokeMethod(
        m_worker, [this] { writePending(); }, Qt::QueuedConnection);
}

void PoleDisplay::writePending()
{
    QByteArray bytes;
    {
        QMutexLocker locker(&m_lock);
        bytes = std::exchange(m_pending, {});
        m_asked = false;
    }
    const QString name = u"The pole display on "_s + QDir::toNativeSeparators(m_device);
    QString failure;
    if (!m_port) {
        m_port = new Port;
        QSerialPort& serial = m_port->serial;
        serial.setPortName(m_device);
        if (!serial.open(QIODevice::ReadWrite)) {
            failure = serial.error() == QSerialPort::DeviceNotFoundError
                          ? name + u" is not connected: there is no such port"_s
                          : name + u" could not be opened: "_s + serial.errorString();
        } else if (!serial.setBaudRate(m_baud) || !serial.setDataBits(QSerialPort::Data8) ||
                   !serial.setParity(QSerialPort::NoParity) ||
                   !serial.setStopBits(QSerialPort::OneStop) ||
                   !serial.setFlowControl(QSerialPort::NoFlowControl)) {
            failure = name + u" could not be set to %1 baud: "_s.arg(m_baud) + serial.errorString();
        } else {
            bytes.prepend(opening());
        }
    }
    if (failure.isEmpty()) {
        QSerialPort& serial = m_port->serial;
        if (serial.write(bytes) < 0)
            failure = name + u" could not be written: "_s + serial.errorString();
        while (failure.isEmpty() && serial.bytesToWrite() > 0) {
            if (!serial.waitForBytesWritten(m_timeoutMs))
                failure = serial.error() == QSerialPort::TimeoutError
                              ? name + u" took nothing for a while; it may be unplugged or "
                                       "switched off"_s
                              : name + u" is gone: "_s + serial.errorString();
        }
    }
    // A display that failed is opened anew for the next texts: it may be plugged in again.
    if (!failure.isEmpty()) {
        delete m_port;
        m_port = nullptr;
    }
    QMetaObject::invokeMethod(
        this, [this, failure] { reached(failure); }, Qt::QueuedConnection);
}

void PoleDisplay::reached(const QString& failure)
{
    --m_writes;
    if (failure.isEmpty())
        emit shown();
    else
        emit failed(failure);
}
