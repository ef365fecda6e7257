#pragma once

#include <QString>
#include <QStringList>

// The throwaway CUPS print server that scripts/cupsserver starts for the tests (the CTest fixture
// `cupsserver`), and print queues of their own on it.
namespace PrintServer {

// The server's address, 127.0.0.1:PORT, as CUPS_SERVER names it: what the fixture wrote into
// KEL_TEST_CUPS_STATE/server; empty when there is none. A test that needs the server fails when
// it is empty: a run of the suite without the server does not pass quietly.
QString address();

// A print queue on the test server, under a name made of the process id and a count, never of
// outside text; removed again, with every job still in it, when the object goes. The register
// is pointed at the server through CUPS_SERVER for as long as the queue lives.
class Queue
{
public:
    // A raw queue (no driver: what it is sent goes to the printer as it stands) to the device
    // given, socket://127.0.0.1:PORT for a printer on the network.
    explicit Queue(const QString& device);
    ~Queue();
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    bool isValid() const { return !m_name.isEmpty(); }
    QString name() const { return m_name; }

    // As an administrator does it with cupsreject and cupsdisable: the queue refuses new jobs,
    // or keeps them without printing, with the reason given.
    bool reject(const QString& reason);
    bool stop(const QString& reason);
    // The jobs waiting or printing in the queue, as lpstat lists them.
    QStringList jobs() const;

private:
    QString m_name;
};

// Runs a CUPS command against the test server; false, with a test warning, when it fails.
bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);

} // namespace PrintServer
