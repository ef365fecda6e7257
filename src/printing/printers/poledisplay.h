#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

class QThread;

// A pole display for the customer: the common 2 x 20 character display on a serial port (or a
// USB-serial adapter) that takes the ESC/POS display commands. It is written on a thread of its
// own, as receipts are: a display that is slow, unplugged or gone never holds up the window.
// Only the newest texts matter to the customer, so texts given while the display is still busy
// with older ones replace those that were not sent yet.
class PoleDisplay : public QObject
{
    Q_OBJECT

public:
    static constexpr int columns = 20;

    PoleDisplay(const QString& device, int baud, QObject* parent = nullptr);
    // Waits for the texts on their way (each write is bounded by its timeout).
    ~PoleDisplay() override;

    // Shows the two lines, each cut or filled to 20 characters.
    void show(const QString& line1, const QString& line2);

    // What the display is sent when its port opens: initialise, clear.
    static QByteArray opening();
    // The bytes that show the two lines: the cursor home, line 1, the cursor to the start of
    // line 2, line 2. Characters outside the display's code page (PC437) are sent as "?".
    static QByteArray frame(const QString& line1, const QString& line2);
    // The line as the display shows it: 20 characters, cut or filled with blanks.
    static QString fitted(const QString& line);

    // Texts are on their way to the display: shown() or failed() is still to come.
    bool writing() const { return m_writes > 0; }

    // For tests and benchmarks that meet a display which takes nothing.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

signals:
    // The texts reached the display.
    void shown();
    // The texts could not be written, and why: said for each, as long as the display is gone.
    void failed(const QString& reason);

private:
    void writePending();
    void reached(const QString& failure);

    QString m_device;
    int m_baud;
    int m_timeoutMs = 2000;
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    // Shared with the display's thread: the bytes not sent yet, and whether a write is asked.
    QMutex m_lock;
    QByteArray m_pending;
    bool m_asked = false;
    // The writes asked for whose outcome has not come back; kept by this object's thread.
    int m_writes = 0;
    // Kept by the display's thread alone.
    struct Port;
    Port* m_port = nullptr;
};
