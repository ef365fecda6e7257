#pragma once

#include "support/messagerecorder.h"
#include "support/storefixture.h"

#include "sale/daytakings.h"
#include "sale/items.h"
#include "sale/register.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

class frmmain;
class QWidget;
class RegisterWindow;

// What every window test stands on: a fresh store (a StoreFixture), the messages recorded and
// answered at once, and the register over the store, opened shown and closed again with a check
// that nothing of it outlives the close. A test makes one in init() and closes it in cleanup().
class WindowFixture
{
public:
    // Recorded: every message is kept and answered at once, as the headless tests need. Shown:
    // the real boxes, for a test on a desktop that answers them itself.
    enum class Messages { Recorded, Shown };
    // Once the register is shown, open waits until the display shows it, or until it is the
    // active window too, so that the focus can be watched.
    enum class Wait { Exposed, Active };

    explicit WindowFixture(Messages messages = Messages::Recorded);
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    // The store was made and the register's connection opened on it.
    bool isValid() const { return m_valid; }
    StoreFixture& store() { return m_store; }
    QSqlDatabase db() const { return m_store.db(); }
    // What the windows are given of the store: the register's sales, the catalogue, the day's
    // takings.
    sale::Register saleRegister() const { return sale::Register(db()); }
    sale::Items items() const { return sale::Items(db()); }
    sale::DayTakings takings() const { return sale::DayTakings(db()); }
    // The recorder; the test run stops when the fixture shows the real boxes and has none.
    MessageRecorder& messages();

    // The clock reads this time until it is set again or the fixture goes.
    void setNow(const QDateTime& now);
    QDateTime now() const { return m_now; }

    // The register window alone (the client area without its menu bar), shown.
    frmmain& openRegister(Wait wait = Wait::Active);
    // The same, with a sale opened by New Transaction.
    frmmain& openSale(Wait wait = Wait::Active);
    // The whole register: its menu bar over the client area, its settings read from kel.ini at
    // settingsPath, shown.
    RegisterWindow& openRegisterWindow(const QString& settingsPath, Wait wait = Wait::Active);
    // The register window built but not shown, as its layout is checked.
    frmmain& makeRegister();
    // Any other window, built by the test and closed by the fixture like the register.
    QWidget& hold(std::unique_ptr<QWidget> window);

    // The client area of the register last opened, on its own or in the whole register.
    frmmain& form() const;
    // The register's own window: the client area, or the whole register around it.
    QWidget& window() const;

    // Closes the register, and fails the test unless no window at all is left: no dialog,
    // message box or popup that the register or the test opened outlives it.
    void close();

private:
    void show(Wait wait);
    // Lets the register go without the check, to open the next one in its place.
    void drop();

    StoreFixture m_store;
    bool m_valid = false;
    std::optional<MessageRecorder> m_messages;
    bool m_clockFixed = false;
    QDateTime m_now;
    std::unique_ptr<QWidget> m_window;
    frmmain* m_form = nullptr;
};
