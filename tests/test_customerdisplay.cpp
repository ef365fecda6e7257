// What the customer sees at the register: the texts of the customer display after each step of a
// sale rung up in the real register window, the customer's window showing them, and the pole
// display's bytes on a real pair of pseudo-terminals, one end the register's serial port, the
// other read here as the display would. A pole display that is unplugged is told once, and the
// sale goes on as if it were not there.

#include "customer/customerdisplay.h"
#include "customer/customerdisplays.h"
#include "customer/customerwindow.h"
#include "printers/poledisplay.h"
#include "register/frmmain.h"
#include "support/messagerecorder.h"
#include "support/registerdriver.h"
#include "support/storefixture.h"
#include "support/storetexts.h"
#include "support/windowfixture.h"
#include "support/windows.h"
#include "values/displays.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QStringList shopHeader{u"Corner Shop"_s, u"12 High Street"_s};
const QStringList shopFooter{u"Thank you"_s};

// A pair of pseudo-terminals: the register opens the terminal end as its serial port; the test
// reads what the display would be sent from the other.
class PtyPair
{
public:
    PtyPair()
    {
        char name[256] = {};
        if (openpty(&m_master, &m_terminal, name, nullptr, nullptr) != 0)
            return;
        m_path = QString::fromLocal8Bit(name);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    // The register opens the terminal by its name. The test keeps its own end of it open until
    // it is done, so that the terminal's number, once hung up, is not handed to a terminal another
    // test opens meanwhile, which the register would then open anew and write to.
    ~PtyPair()
    {
        hangUp();
        if (m_terminal >= 0)
            ::close(m_terminal);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return m_master >= 0; }
    const QString& path() const { return m_path; }

    // Everything the display end has been sent so far.
    const QByteArray& received()
    {
        char buffer[512];
        while (m_master >= 0) {
            const ssize_t got = ::read(m_master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            m_received.append(buffer, got);
        }
        return m_received;
    }

    // The display unplugged: the terminal end is gone with it.
    void hangUp()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_terminal = -1;
    QString m_path;
    QByteArray m_received;
};

QByteArray bytes(const char* text, int size)
{
    return QByteArray(text, size);
}

// The frame of two lines as a 2 x 20 display takes it: home, line 1, cursor to column 1 of line
// 2, line 2.
QByteArray frameOf(const QByteArray& line1, const QByteArray& line2)
{
    return "\x0b" + line1 + bytes("\x1f$\x01\x02", 4) + line2;
}

// The display's texts in one line: state|item|quantity|line total|total|tendered|change.
QString described(const CustomerDisplay& display)
{
    static const char* const states[] = {"idle", "ringing", "paid"};
    QStringList tendered;
    for (const CustomerDisplay::Tendered& each : display.tendered())
        tendered << each.name + u' ' + each.amount;
    return QStringList{QString::fromLatin1(states[int(display.state())]),
                       display.itemName(),
                       display.itemQuantity(),
                       display.itemTotal(),
                       display.total(),
                       tendered.join(u", "_s),
                       display.change()}
        .join(u'|');
}

Tenders::Rules cardAndVoucher()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"kel.ini"_s);
    QFile ini(path);
    if (!ini.open(QIODevice::WriteOnly))
        return {};
    ini.write("[tenders]\ncard=yes\nvoucher=yes\n");
    ini.close();
    return Tenders::read(path);
}

} // namespace

class TestCustomerDisplay : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void textsAfterEachAction_data();
    void textsAfterEachAction();
    void poleFrame_data();
    void poleFrame();
    void poleBytesThroughTerminal();
    void deadPoleToldOnce();
    void windowShowsTexts();
    void settings_data();
    void settings();

private:
    // Runs one step of the little script of a sale: ring:CODE:QTY, delete:NAME,
    // change:NAME:QTY, pay:AMOUNT, tender:KEY:AMOUNT, new, void.
    void step(frmmain& window, const QString& step);

    std::unique_ptr<WindowFixture> m_fixture;
};

void TestCustomerDisplay::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    StoreFixture& store = m_fixture->store();
    QVERIFY(store.addItem(u"A1"_s, u"Apple"_s, 12.5));
    QVERIFY(store.addItem(u"B2"_s, u"Bread"_s, u"1.50"_s));
}

void TestCustomerDisplay::cleanup()
{
    if (!m_fixture)
        return;
    m_fixture->close();
    m_fixture.reset();
}

void TestCustomerDisplay::step(frmmain& window, const QString& step)
{
    const QStringList parts = step.split(u':');
    const QString& what = parts.first();
    if (what == u"ring"_s) {
        ringUp(window, parts[1], parts[2]);
    } else if (what == u"delete"_s) {
        clickLine(window, parts[1]);
        QTest::mouseClick(button(window, u"cmddelete"_s), Qt::LeftButton);
    } else if (what == u"change"_s) {
        clickLine(window, parts[1]);
        const ModalScript editor([&](QDialog* dialog) {
            QTest::keyClicks(box(dialog, u"txtnqty"_s), parts[2]);
            QTest::mouseClick(button(dialog, u"cmdchange"_s), Qt::LeftButton);
        });
        QTest::mouseClick(button(window, u"cmdedit"_s), Qt::LeftButton);
        QVERIFY(editor.ran());
    } else if (what == u"pay"_s) {
        QLineEdit* paid = box(window, u"txtpaid"_s);
        paid->setFocus();
        paid->selectAll();
        QTest::keyClicks(paid, parts[1]);
        QTest::keyClick(paid, Qt::Key_Return);
    } else if (what == u"tender"_s) {
        QLineEdit* paid = box(window, u"txtpaid"_s);
        paid->setFocus();
        paid->selectAll();
        QTest::keyClicks(paid, parts[2]);
        QTest::keyClick(paid, parts[1] == u"F5"_s ? Qt::Key_F5 : Qt::Key_F6);
    } else if (what == u"new"_s) {
        newTransaction(window);
    } else if (what == u"void"_s) {
        m_fixture->messages().answer(MessageBox::Button::Yes);
        whenModalOpens([](QDialog* dialog) {
            auto* input = static_cast<QInputDialog*>(dialog);
            input->setTextValue(u"customer left"_s);
            input->accept();
        });
        window.findChild<QAction*>(u"voidAction"_s)->trigger();
    } else {
        QFAIL(qPrintable(u"no such step: "_s + step));
    }
}

void TestCustomerDisplay::textsAfterEachAction_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QStringList>("pole");

    QTest::newRow("sale opened") << QStringList{} << u"idle||||||"_s
                                 << QStringList{u"Corner Shop"_s, u"Thank you"_s};
    QTest::newRow("post") << QStringList{u"ring:A1:2"_s}
                          << u"ringing|Apple|2 x 12.50|25.00|25.00||"_s
                          << QStringList{u"Apple"_s, u"2 x 12.50      25.00"_s};
    QTest::newRow("post a second")
        << QStringList{u"ring:A1:2"_s, u"ring:B2:1"_s} << u"ringing|Bread|1 x 1.50|1.50|26.50||"_s
        << QStringList{u"Bread"_s, u"1 x 1.50        1.50"_s};
    // A repeated code adds to its line, which the customer sees with its new quantity.
    QTest::newRow("post merged") << QStringList{u"ring:A1:1"_s, u"ring:B2:1"_s, u"ring:A1:1"_s}
                                 << u"ringing|Apple|2 x 12.50|25.00|26.50||"_s
                                 << QStringList{u"Apple"_s, u"2 x 12.50      25.00"_s};
    QTest::newRow("delete") << QStringList{u"ring:A1:2"_s, u"ring:B2:1"_s, u"delete:Bread"_s}
                            << u"ringing||||25.00||"_s
                            << QStringList{u"Total"_s, u"               25.00"_s};
    QTest::newRow("change") << QStringList{u"ring:A1:2"_s, u"ring:B2:1"_s, u"change:Apple:3"_s}
                            << u"ringing|Apple|3 x 12.50|37.50|39.00||"_s
                            << QStringList{u"Apple"_s, u"3 x 12.50      37.50"_s};
    QTest::newRow("pay with change")
        << QStringList{u"ring:A1:2"_s, u"pay:30"_s} << u"paid||||25.00|Cash 30.00|5.00"_s
        << QStringList{u"Total          25.00"_s, u"Change          5.00"_s};
    QTest::newRow("split pay") << QStringList{u"ring:A1:2"_s, u"tender:F5:10"_s, u"pay:20"_s}
                               << u"paid||||25.00|Card 10.00, Cash 20.00|5.00"_s
                               << QStringList{u"Total          25.00"_s, u"Change          5.00"_s};
    QTest::newRow("paid by card alone")
        << QStringList{u"ring:B2:2"_s, u"tender:F5:"_s} << u"paid||||3.00|Card 3.00|0.00"_s
        << QStringList{u"Total           3.00"_s, u"Change          0.00"_s};
    QTest::newRow("new transaction")
        << QStringList{u"ring:A1:2"_s, u"pay:30"_s, u"new"_s} << u"idle||||||"_s
        << QStringList{u"Corner Shop"_s, u"Thank you"_s};
    QTest::newRow("post after new transaction")
        << QStringList{u"ring:A1:2"_s, u"pay:30"_s, u"new"_s, u"ring:A1:1"_s}
        << u"ringing|Apple|1 x 12.50|12.50|12.50||"_s
        << QStringList{u"Apple"_s, u"1 x 12.50      12.50"_s};
    QTest::newRow("void") << QStringList{u"ring:A1:2"_s, u"void"_s} << u"idle||||||"_s
                          << QStringList{u"Corner Shop"_s, u"Thank you"_s};
}

void TestCustomerDisplay::textsAfterEachAction()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, texts);
    QFETCH(QStringList, pole);
    frmmain& window = m_fixture->openSale();
    window.setTenders(cardAndVoucher());
    window.customerDisplays().setSettings(shopHeader, shopFooter, {});
    for (const QString& each : std::as_const(steps)) {
        step(window, each);
        if (QTest::currentTestFailed())
            return;
    }
    const CustomerDisplay& display = window.customerDisplays().display();
    QCOMPARE(described(display), texts);
    QCOMPARE(display.shopName(), u"Corner Shop"_s);
    const std::array<QString, 2> lines = display.poleLines();
    QCOMPARE((QStringList{lines[0], lines[1]}), pole);
}

void TestCustomerDisplay::poleFrame_data()
{
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line2");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("filled to 20") << u"Apple"_s << u"12.50"_s
                                  << frameOf("Apple               ", "12.50               ");
    QTest::newRow("cut at 20") << u"Strawberry yoghurt, low fat"_s << u"123456789012345678901"_s
                               << frameOf("Strawberry yoghurt, ", "12345678901234567890");
    // PC437 has the accented letters of western Europe, not the euro sign.
    QTest::newRow("code page") << u"Cr\u00e8me br\u00fbl\u00e9e"_s << u"\u20ac 4.50"_s
                               << frameOf(bytes("Cr\x8a"
                                                "me br\x96l\x82"
                                                "e        ",
                                                20),
                                          "? 4.50              ");
    // A character beyond the first plane is one character, shown as one "?".
    QTest::newRow("beyond the code page") << u"Tea \U0001F375 \u4E2D"_s << QString()
                                          << frameOf("Tea ? ?             ", QByteArray(20, ' '));
    QTest::newRow("control characters")
        << u"a\tb\nc"_s << u"\x1b@"_s << frameOf("a?b?c               ", "?@                  ");
}

void TestCustomerDisplay::poleFrame()
{
    QFETCH(QString, line1);
    QFETCH(QString, line2);
    QFETCH(QByteArray, sent);
    QCOMPARE(PoleDisplay::frame(line1, line2).toHex(' '), sent.toHex(' '));
}

void TestCustomerDisplay::poleBytesThroughTerminal()
{
    PtyPair pty;
    QVERIFY2(pty.isValid(), strerror(errno));
    frmmain& window = m_fixture->openSale();
    Displays::Rules rules;
    rules.pole = pty.path();
    window.customerDisplays().setSettings(shopHeader, shopFooter, rules);
    // Opened: initialise, clear, and the welcome.
    const QByteArray welcome =
        bytes("\x1b@\x0c", 3) + frameOf("Corner Shop         ", "Thank you           ");
    QTRY_COMPARE(pty.received().toHex(' '), welcome.toHex(' '));

    QSignalSpy shown(window.customerDisplays().pole(), &PoleDisplay::shown);
    ringUp(window, u"A1"_s, u"2"_s);
    QTRY_VERIFY(pty.received().endsWith(frameOf("Apple               ", "2 x 12.50      25.00")));
    step(window, u"pay:30"_s);
    const QByteArray paid = frameOf("Total          25.00", "Change          5.00");
    QTRY_VERIFY2(pty.received().endsWith(paid), pty.received().toHex(' ').constData());
    // Nothing but whole frames after the opening: the display shows the newest texts only.
    QVERIFY(pty.received().startsWith(welcome));
    QTRY_VERIFY(!shown.isEmpty());
    QVERIFY(m_fixture->messages().texts() == QStringList{u"Transaction Successfull!"_s});
}

void TestCustomerDisplay::deadPoleToldOnce()
{
    PtyPair pty;
    QVERIFY2(pty.isValid(), strerror(errno));
    frmmain& window = m_fixture->openSale();
    Displays::Rules rules;
    rules.pole = pty.path();
    CustomerDisplays& displays = window.customerDisplays();
    displays.setSettings(shopHeader, shopFooter, rules);
    QSignalSpy failed(displays.pole(), &PoleDisplay::failed);
    ringUp(window, u"A1"_s, u"1"_s);
    QTRY_VERIFY(pty.received().endsWith(frameOf("Apple               ", "1 x 12.50      12.50")));

    // Unplugged in the middle of the sale: the cashier rings up on, and is told once the sale
    // is paid, not while scanning.
    pty.hangUp();
    ringUp(window, u"B2"_s, u"2"_s);
    QTRY_COMPARE(failed.size(), 1);
    ringUp(window, u"A1"_s, u"1"_s);
    QCOMPARE(runningTotal(window), u"28.00"_s);
    QCOMPARE(saleLines(window), (QStringList{u"2|Apple|12.50|25"_s, u"2|Bread|1.50|3"_s}));
    QVERIFY(m_fixture->messages().messages().isEmpty());
    step(window, u"pay:30"_s);
    QTRY_COMPARE(m_fixture->messages().messages().size(), 2);
    const QStringList texts = m_fixture->messages().texts();
    QCOMPARE(texts.first(), u"Transaction Successfull!"_s);
    QVERIFY2(texts.last().startsWith(u"The pole display on "_s + pty.path()),
             qPrintable(texts.last()));
    QVERIFY2(texts.last().contains(u"The register goes on without it"_s), qPrintable(texts.last()));
    QCOMPARE(m_fixture->messages().messages().last().icon, MessageBox::Icon::Critical);
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|30.00|2.00|28.00"_s});

    // The next sale, and the display still gone: nothing more is said.
    const qsizetype failures = failed.size();
    newTransaction(window);
    ringUp(window, u"B2"_s, u"1"_s);
    step(window, u"pay:2"_s);
    QTRY_VERIFY(failed.size() > failures);
    QCoreApplication::processEvents();
    QCOMPARE(m_fixture->messages().texts().mid(2), QStringList{u"Transaction Successfull!"_s});
}

void TestCustomerDisplay::windowShowsTexts()
{
    frmmain& window = m_fixture->openSale();
    CustomerDisplays& displays = window.customerDisplays();
    // One screen, as here: the customer's screen named in kel.ini is not there, and no window
    // covers the register.
    Displays::Rules rules;
    rules.screen = 2;
    displays.setSettings(shopHeader, shopFooter, rules);
    QVERIFY(!displays.window());

    CustomerWindow customer(displays.display());
    customer.resize(1024, 768);
    customer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&customer));
    using Row = CustomerWindow::Row;
    const auto shown = [&customer](Row row) {
        const QString text = customer.text(row);
        return text.isEmpty() ? u"(empty)"_s : text;
    };
    QCOMPARE(shown(Row::Shop), u"Corner Shop"_s);
    QCOMPARE(shown(Row::Welcome), u"Thank you"_s);
    QCOMPARE(shown(Row::Total), u"(empty)"_s);

    ringUp(window, u"A1"_s, u"2"_s);
    QCOMPARE(shown(Row::Welcome), u"(empty)"_s);
    QCOMPARE(shown(Row::Item), u"Apple\n2 x 12.50   25.00"_s);
    QCOMPARE(shown(Row::Total), u"Total 25.00"_s);
    QCOMPARE(shown(Row::Payment), u"(empty)"_s);
    // Large type, for the customer across the counter.
    QVERIFY(customer.pixelSize(Row::Total) >= 60);

    step(window, u"pay:30"_s);
    QCOMPARE(shown(Row::Item), u"(empty)"_s);
    QCOMPARE(shown(Row::Total), u"Total 25.00"_s);
    QCOMPARE(shown(Row::Payment), u"Cash 30.00\nChange 5.00"_s);
    // What the window painted: light type on the dark ground where the total stands.
    const QImage painted = customer.grab().toImage();
    QVERIFY(painted.pixelColor(0, 0).lightness() < 64);
    int light = 0;
    for (int x = 0; x < painted.width(); ++x) {
        for (int y = 0; y < painted.height(); ++y)
            light += painted.pixelColor(x, y).lightness() > 192 ? 1 : 0;
    }
    QVERIFY(light > 1000);

    newTransaction(window);
    QCOMPARE(shown(Row::Welcome), u"Thank you"_s);
    QCOMPARE(shown(Row::Total), u"(empty)"_s);
    QCOMPARE(shown(Row::Payment), u"(empty)"_s);
}

void TestCustomerDisplay::settings_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("pole");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QStringList>("problems");

    QTest::newRow("none set") << QString() << 0 << QString() << 9600 << QStringList{};
    QTest::newRow("none") << u"screen=none\npole=none\n"_s << 0 << QString() << 9600
                          << QStringList{};
    QTest::newRow("both") << u"screen=2\npole=escpos:/dev/ttyUSB1\npole_baud=19200\n"_s << 2
                          << u"/dev/ttyUSB1"_s << 19200 << QStringList{};
    QTest::newRow("relative device")
        << u"pole=escpos:pole\n"_s << 0 << u"FOLDER/pole"_s << 9600 << QStringList{};
    QTest::newRow("the cashier's screen")
        << u"screen=1\n"_s << 0 << QString() << 9600
        << QStringList{u"[display] screen=1: none, or the customer's screen, 2 or more."_s};
    QTest::newRow("not a screen")
        << u"screen=left\n"_s << 0 << QString() << 9600
        << QStringList{u"[display] screen=left: none, or the customer's screen, 2 or more."_s};
    QTest::newRow("no device") << u"pole=/dev/ttyUSB1\n"_s << 0 << QString() << 9600
                               << QStringList{u"[display] pole=/dev/ttyUSB1: none, or escpos: and "
                                              "the display's serial port (escpos:/dev/ttyUSB1)."_s};
    QTest::newRow("bad speed") << u"pole=escpos:/dev/ttyS0\npole_baud=9601\n"_s << 0
                               << u"/dev/ttyS0"_s << 9600
                               << QStringList{
                                      u"[display] pole_baud=9601: a serial speed, such as 9600."_s};
}

void TestCustomerDisplay::settings()
{
    QFETCH(QString, ini);
    QFETCH(int, screen);
    QFETCH(QString, pole);
    QFETCH(int, baud);
    QFETCH(QStringList, problems);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"kel.ini"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[receipt]\nheader=Corner Shop\n");
    if (!ini.isEmpty())
        file.write("[display]\n" + ini.toUtf8());
    file.close();
    const Displays::Rules rules = Displays::read(path);
    QCOMPARE(rules.screen, screen);
    QCOMPARE(rules.pole, QString(pole).replace(u"FOLDER"_s, QDir::cleanPath(folder.path())));
    QCOMPARE(rules.poleBaud, baud);
    QCOMPARE(rules.problems, problems);
}

QTEST_MAIN(TestCustomerDisplay)
#include "test_customerdisplay.moc"
