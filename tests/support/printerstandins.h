#pragma once

#include "support/escposdecoder.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QSerialPort>
#include <QTcpServer>
#include <QTemporaryDir>

class QIODevice;
class QTcpSocket;

// Stand-ins for a receipt printer, on real links: a listener on a port of 127.0.0.1 for a
// network printer, a pair of pseudo-terminals joined by socat for a serial one. Each keeps what
// it is sent and answers the status requests in it as a printer does, or as the test wants the
// printer to misbehave.
class PrinterStandIn : public QObject
{
public:
    enum class Behaviour {
        Prints,          // answers every status request: online, paper in, cover shut
        Silent,          // takes the connection and everything sent, and never answers
        DropsMidReceipt, // answers the first request, then drops the line a little way in
        OutOfPaper,      // answers that it is offline because the paper ran out
        Babbles,         // answers every status request with a line of text, as a device that
                         // is no ESC/POS printer (a web server, a printer set to another
                         // command language) does
        BabblesAfter,    // answers the first status request, and the next ones with a line of
                         // text
        RunsOutOfPaper,  // online at the first request, then out of paper a little way in
    };

    explicit PrinterStandIn(Behaviour behaviour) : m_behaviour(behaviour) {}

    // Everything received, over all connections, and what a printer makes of it.
    const QByteArray& received() const { return m_received; }
    Decoded decoded() const { return decode(m_received); }
    // What each connection brought, in turn (a serial line is one connection).
    const QList<QByteArray>& connectionsReceived() const { return m_connections; }
    // How often the stream cut the paper, and opened the drawer.
    int cuts() const;
    int drawerPulses() const;
    // The texts of the printed lines, trimmed and with their inner blanks run together.
    QStringList lines() const;

    // Drops the line now, as a printer switched off in the middle of a job: what comes after is
    // not taken.
    void hangUp();
    // How the printer meets the connections that come from now on.
    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }

protected:
    // A new connection: the status requests are counted afresh.
    void startConnection();
    // Takes what came in on the link and answers the status requests among it.
    void take(QIODevice& link, const QByteArray& bytes);
    // Called when the stand-in drops the line.
    virtual void drop() = 0;

private:
    Behaviour m_behaviour;
    QByteArray m_received;
    QList<QByteArray> m_connections;
    qsizetype m_connectionStart = 0; // where the connection's bytes begin in m_received
    qsizetype m_answered = 0;
    bool m_dropped = false;
};

class NetworkPrinterStandIn : public PrinterStandIn
{
public:
    explicit NetworkPrinterStandIn(Behaviour behaviour = Behaviour::Prints);

    // The printer as kel.ini names it: escpos:tcp://127.0.0.1:PORT.
    QString setting() const;
    int connections() const { return m_connections; }

    // A port of 127.0.0.1 on which nothing listens, as a printer that is off: it refuses.
    static quint16 closedPort();

protected:
    void drop() override;

private:
    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    int m_connections = 0;
};

// A listener on a port of 127.0.0.1 that never takes a connection, its backlog full already: a
// new connection to it is neither taken nor refused, as with a printer lost off the network.
class FullListener
{
public:
    FullListener();
    ~FullListener();
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    // 0 when the listener could not be made.
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    QList<int> m_waiting; // the connections that fill the backlog
    quint16 m_port = 0;
};

class SerialPrinterStandIn : public PrinterStandIn
{
public:
    explicit SerialPrinterStandIn(Behaviour behaviour = Behaviour::Prints);
    ~SerialPrinterStandIn() override;

    // Starts socat and opens the printer's end; false, with a test warning, when it cannot.
    bool start();
    // The register's end, as kel.ini names it: escpos:DEVICE.
    QString setting() const;

protected:
    void drop() override;

private:
    QTemporaryDir m_folder;
    QProcess m_socat;
    QSerialPort m_printerEnd;
};
