// The register on a real X server with a window manager, driven with key and mouse events sent
// through the server (xdotool), the clipboard and the primary selection served by another
// program (xclip), and the real message boxes. Here the window manager activates windows as a
// shop's desktop does: a message box takes the activation from the register while it is open,
// and gives it back only after it has closed; text arrives by pastes and input methods as well as
// by keys. The offscreen tests cannot see either.
//
// scripts/desktop gives each run a desktop of its own.

#include "register/frmmain.h"
#include "support/registerdriver.h"
#include "support/storefixture.h"
#include "support/storetexts.h"
#include "support/windowfixture.h"
#include "toolkit/reportlist.h"
#include "values/tenders.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString focused()
{
    const QWidget* widget = QApplication::focusWidget();
    return widget ? widget->objectName() : u"(none)"_s;
}

// Runs xdotool with the arguments; its events go through the X server to whichever window the
// server gives them, as a keyboard's and a mouse's do.
bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(u"xdotool"_s, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("xdotool %s failed: %s", qPrintable(arguments.join(u' ')),
                 process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The keysyms of the keys typed, one key each (xdotool's names: "Return", "shift+Insert").
bool keys(const QStringList& keysyms)
{
    return xdotool(QStringList{u"key"_s, u"--delay"_s, u"5"_s} + keysyms);
}

// Types a text key by key, a few milliseconds apart.
bool type(const QString& text)
{
    return xdotool({u"type"_s, u"--delay"_s, u"3"_s, text});
}

// Types each text and Enter after it, as fast as a barcode scanner does.
bool scan(const QStringList& texts)
{
    for (const QString& text : texts) {
        if (!type(text) || !keys({u"Return"_s}))
            return false;
    }
    return true;
}

// A click of a mouse button in the middle of a control.
bool click(QWidget* control, int mouseButton = 1)
{
    const QWidget* window = control->window();
    const QPoint at = control->mapTo(window, control->rect().center());
    return xdotool({u"mousemove"_s, u"--window"_s, QString::number(window->winId()),
                    QString::number(at.x()), QString::number(at.y()), u"click"_s,
                    QString::number(mouseButton)});
}

// Answers every message box with the Enter key through the X server, once the window manager
// has given it the activation, and notes its text and whether the register was active while
// the box was open. A box that is never activated is noted as such and closed, so that the
// test goes on and fails.
class MessageAnswerer
{
public:
    explicit MessageAnswerer(QWidget& owner) : m_owner(owner)
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start();
    }

    QStringList texts() const { return m_texts; }
    // How often the register was active while a box was open and active.
    int ownerActiveWhileOpen() const { return m_ownerActive; }

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == m_answered || !box->isVisible())
            return;
        if (box != m_waitingFor) {
            m_waitingFor = box;
            m_waiting.start();
        }
        if (!box->isActiveWindow()) {
            if (m_waiting.hasExpired(10000)) {
                m_answered = box;
                m_texts << u"(never activated) "_s + box->text();
                box->reject();
            }
            return;
        }
        m_answered = box;
        m_texts << box->text();
        if (m_owner.isActiveWindow())
            ++m_ownerActive;
        if (!keys({u"Return"_s}))
            box->reject();
    }

    QWidget& m_owner;
    QTimer m_poll;
    QPointer<QMessageBox> m_answered;
    QPointer<QMessageBox> m_waitingFor;
    QElapsedTimer m_waiting;
    QStringList m_texts;
    int m_ownerActive = 0;
};

// Works each dialog of the register other than a message box, once the window manager has given
// it the activation, with a script of keys sent through the X server: the dialog's exec() holds
// the test's code until it closes, so the script runs from the dialog's own event loop.
class DialogDriver
{
public:
    explicit DialogDriver(std::function<void(QDialog*)> script) : m_script(std::move(script))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start();
    }

    QStringList names() const { return m_names; }

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || qobject_cast<QMessageBox*>(dialog) || dialog == m_driven ||
            !dialog->isVisible() || !dialog->isActiveWindow())
            return;
        m_driven = dialog;
        m_names << dialog->objectName();
        m_script(dialog);
    }

    std::function<void(QDialog*)> m_script;
    QTimer m_poll;
    QPointer<QDialog> m_driven;
    QStringList m_names;
};

// Serves a text as the clipboard or the primary selection from another program, as the
// clipboard of a desktop holds what another program copied.
class SelectionOwner
{
public:
    SelectionOwner(QClipboard::Mode mode, const QString& text)
    {
        m_process.start(u"xclip"_s,
                        {u"-quiet"_s, u"-selection"_s,
                         mode == QClipboard::Selection ? u"primary"_s : u"clipboard"_s, u"-in"_s});
        m_process.waitForStarted();
        m_process.write(text.toUtf8());
        m_process.closeWriteChannel();
    }
    ~SelectionOwner()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

private:
    QProcess m_process;
};

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void focusAfterCompute_data();
    void focusAfterCompute();
    void quantityPastes_data();
    void quantityPastes();
    void quantityDeadKeys();
    void saleWithScanner();
    void focusAfterLineEditor();
    void focusAfterDialogs_data();
    void focusAfterDialogs();
    void scanIntoTheQuantityBox();
    void tenderKeysWhereverTheFocusIs_data();
    void tenderKeysWhereverTheFocusIs();

private:
    // The register, shown and activated by the window manager, with a sale open.
    frmmain& openSale();

    // The real message boxes, which the answerer answers through the X server.
    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<MessageAnswerer> m_answerer;
};

void TestDesktop::initTestCase()
{
    // Anything else would not be the desktop this test is about.
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    QVERIFY(QGuiApplication::clipboard()->supportsSelection());
    // Two keys of the keyboard become dead keys, as on a keyboard with accents; the keyboard
    // keeps them for the whole run, so the register reads one map throughout.
    QCOMPARE(QProcess::execute(u"xmodmap"_s, {u"-e"_s, u"keycode 197 = dead_acute"_s, u"-e"_s,
                                              u"keycode 202 = dead_tilde"_s}),
             0);
}

void TestDesktop::init()
{
    m_fixture = std::make_unique<WindowFixture>(WindowFixture::Messages::Shown);
    QVERIFY(m_fixture->isValid());
    QVERIFY(m_fixture->store().addItem(u"A1"_s, u"Apple"_s, u"1.50"_s));
    QVERIFY(m_fixture->store().addItem(u"4006381333931"_s, u"Soap"_s, u"2.35"_s));
}

void TestDesktop::cleanup()
{
    m_answerer.reset();
    m_fixture->close();
    m_fixture.reset();
}

frmmain& TestDesktop::openSale()
{
    frmmain& window = m_fixture->makeRegister();
    m_answerer = std::make_unique<MessageAnswerer>(window);
    window.show();
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the window manager did not activate the register");
    newTransaction(window);
    if (window.controlState() != frmmain::ControlState::TransactionOpen)
        qWarning("New Transaction did not open a sale");
    return window;
}

void TestDesktop::focusAfterCompute_data()
{
    QTest::addColumn<bool>("byMouse"); // a click on Compute, else Tab to it and Enter
    QTest::newRow("mouse") << true;
    QTest::newRow("keyboard") << false;
}

void TestDesktop::focusAfterCompute()
{
    QFETCH(bool, byMouse);
    frmmain& window = openSale();
    ringUp(window, u"A1"_s, u"2"_s);
    QCOMPARE(runningTotal(window), u"3.00"_s);

    QVERIFY(click(box(window, u"txtpaid"_s)));
    QTRY_COMPARE(focused(), u"txtpaid"_s);
    QVERIFY(type(u"5"_s));
    QVERIFY(byMouse ? click(button(window, u"cmdcompute"_s)) : keys({u"Tab"_s, u"Return"_s}));
    QTRY_COMPARE(m_answerer->texts(), QStringList{u"Transaction Successfull!"_s});
    QTRY_COMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
    QCOMPARE(box(window, u"txtchange"_s)->text(), u"2.00"_s);
    // The desktop is a real one: the box held the activation while it was open.
    QCOMPARE(m_answerer->ownerActiveWhileOpen(), 0);

    // Once the register is active again, the focus is on the cashier's next step...
    QTRY_VERIFY(window.isActiveWindow());
    QCOMPARE(focused(), u"cmdnew"_s);
    // ...so the next Enter opens the next sale, and its first scan lands in the item code box.
    QVERIFY(keys({u"Return"_s}));
    QTRY_COMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
    QCOMPARE(box(window, u"txttransid"_s)->text(), u"2"_s);
    QCOMPARE(focused(), u"txtitemcode"_s);
    QVERIFY(scan({u"A1"_s}));
    QTRY_COMPARE(focused(), u"txtqty"_s);
    QCOMPARE(box(window, u"txtitemname"_s)->text(), u"Apple"_s);
    QCOMPARE(box(window, u"txtqty"_s)->text(), QString());
    QCOMPARE(m_answerer->texts(), QStringList{u"Transaction Successfull!"_s});
}

void TestDesktop::quantityPastes_data()
{
    QTest::addColumn<QString>("door");
    QTest::addColumn<QString>("text");     // what the clipboard or the selection holds
    QTest::addColumn<QString>("expected"); // the box, which held "12", then a typed 5
    const QStringList doors{u"Shift+Insert"_s, u"Ctrl+V"_s, u"middle click"_s};
    for (const QString& door : doors) {
        for (const QString& text : {u"-3"_s, u"1.5e2"_s, u"2é~"_s})
            QTest::addRow("%s, %s", qPrintable(door), qPrintable(text)) << door << text << u"125"_s;
    }
    // Digits can be pasted where a paste reaches the box at all, so the rows above show
    // that the box refused a text it was given. Ctrl+V is a key the quantity box discards.
    QTest::newRow("Shift+Insert, digits") << doors[0] << u"34"_s << u"12345"_s;
    QTest::newRow("Ctrl+V, digits") << doors[1] << u"34"_s << u"125"_s;
    QTest::newRow("middle click, digits") << doors[2] << u"34"_s << u"12345"_s;
}

void TestDesktop::quantityPastes()
{
    QFETCH(QString, door);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    frmmain& window = openSale();
    lookUp(window, u"A1"_s);
    // The quantities here are about the doors, not about the question a large one brings.
    window.setQuantityRules(100000, false);
    QLineEdit* quantity = box(window, u"txtqty"_s);
    QVERIFY(click(quantity));
    QTRY_COMPARE(focused(), u"txtqty"_s);
    QVERIFY(type(u"12"_s));
    QTRY_COMPARE(quantity->text(), u"12"_s);

    const QClipboard::Mode mode =
        door == u"middle click"_s ? QClipboard::Selection : QClipboard::Clipboard;
    SelectionOwner owner(mode, text);
    // Read back through the X server, from the other program.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(mode), text);
    if (door == u"Shift+Insert"_s)
        QVERIFY(keys({u"shift+Insert"_s}));
    else if (door == u"Ctrl+V"_s)
        QVERIFY(keys({u"ctrl+v"_s}));
    else
        QVERIFY(click(quantity, 2));
    // A digit typed after the paste: once it shows, the paste has been dealt with, and it
    // shows where the caret was left.
    QVERIFY(type(u"5"_s));
    QTRY_VERIFY(quantity->text().endsWith(u'5'));
    QCOMPARE(quantity->text(), expected);

    // What the box holds is what Add Item posts.
    QVERIFY(keys({u"Return"_s}));
    QTRY_COMPARE(focused(), u"txtitemcode"_s);
    QCOMPARE(rowTexts(m_fixture->store(), u"SELECT qty FROM tbltrans2"_s), QStringList{expected});
    QVERIFY(m_answerer->texts().isEmpty());
}

void TestDesktop::quantityDeadKeys()
{
    frmmain& window = openSale();
    const QStringList accented{u"dead_acute"_s, u"e"_s, u"dead_tilde"_s, u"space"_s};

    // The dead keys compose as they do for the cashier: in the item code box they type "é~".
    QLineEdit* code = box(window, u"txtitemcode"_s);
    QCOMPARE(focused(), u"txtitemcode"_s);
    // (A typed key reaches the box after a composed character that follows it in the same
    // moment, so the digit is given time of its own.)
    QVERIFY(keys({u"2"_s}));
    QTRY_COMPARE(code->text(), u"2"_s);
    QVERIFY(keys(accented));
    QTRY_COMPARE(code->text(), u"2é~"_s);

    // In the quantity box only the digit stays.
    QLineEdit* quantity = box(window, u"txtqty"_s);
    QVERIFY(click(quantity));
    QTRY_COMPARE(focused(), u"txtqty"_s);
    QVERIFY(keys({u"2"_s}));
    QTRY_COMPARE(quantity->text(), u"2"_s);
    QVERIFY(keys(accented));
    QVERIFY(type(u"5"_s));
    QTRY_VERIFY(quantity->text().endsWith(u'5'));
    QCOMPARE(quantity->text(), u"25"_s);
}

void TestDesktop::scanIntoTheQuantityBox()
{
    frmmain& window = openSale();
    QVERIFY(scan({u"A1"_s}));
    QTRY_COMPARE(focused(), u"txtqty"_s);
    // The next item's code scanned where the quantity goes: the real box asks, and the Enter
    // the answerer presses (as the scanner's would) answers No, its default.
    QVERIFY(scan({u"4006381333931"_s}));
    QTRY_COMPARE(m_answerer->texts(), QStringList{u"Post 4006381333931 x Apple?"_s});
    QTRY_VERIFY(window.isActiveWindow());
    QTRY_COMPARE(focused(), u"txtqty"_s);
    QCOMPARE(rowTexts(m_fixture->store(), u"SELECT qty FROM tbltrans2"_s), QStringList());
    QCOMPARE(box(window, u"txtqty"_s)->selectedText(), u"4006381333931"_s);
    // The quantity typed over it is posted.
    QVERIFY(scan({u"2"_s}));
    QTRY_COMPARE(runningTotal(window), u"3.00"_s);
    QCOMPARE(m_answerer->texts().size(), 1);
}

void TestDesktop::saleWithScanner()
{
    frmmain& window = m_fixture->makeRegister();
    m_answerer = std::make_unique<MessageAnswerer>(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(focused(), u"ListView1"_s);

    // To New Transaction and through it.
    QVERIFY(keys({u"Tab"_s, u"Tab"_s, u"Return"_s}));
    QTRY_COMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
    QCOMPARE(focused(), u"txtitemcode"_s);

    // Scans with Enter, each followed by a quantity and Enter.
    QVERIFY(scan({u"4006381333931"_s, u"2"_s, u"A1"_s, u"3"_s}));
    QTRY_COMPARE(runningTotal(window), u"9.20"_s);
    QCOMPARE(focused(), u"txtitemcode"_s);

    // A misread code is refused; the next scan replaces it instead of joining it.
    QVERIFY(scan({u"A7"_s}));
    QTRY_COMPARE(m_answerer->texts(), QStringList{u"Invalid item code"_s});
    QTRY_VERIFY(window.isActiveWindow());
    QCOMPARE(focused(), u"txtitemcode"_s);
    QCOMPARE(box(window, u"txtitemcode"_s)->selectedText(), u"A7"_s);
    QVERIFY(scan({u"A1"_s, u"1"_s}));
    QTRY_COMPARE(runningTotal(window), u"10.70"_s);
    QCOMPARE(rowTexts(m_fixture->store(),
                      u"SELECT itemcode, qty, total FROM tbltrans2 ORDER BY rowid"_s),
             (QStringList{u"4006381333931|2|4.7"_s, u"A1|4|6"_s}));

    // Past Add Item and Delete to the paid box, the amount, on to Compute and Enter.
    QVERIFY(keys({u"Tab"_s, u"Tab"_s, u"Tab"_s}));
    QTRY_COMPARE(focused(), u"txtpaid"_s);
    QVERIFY(type(u"20"_s));
    QVERIFY(keys({u"Tab"_s, u"Return"_s}));
    QTRY_COMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
    QCOMPARE(m_answerer->texts(),
             (QStringList{u"Invalid item code"_s, u"Transaction Successfull!"_s}));
    QCOMPARE(box(window, u"txtpaid"_s)->text(), u"20.00"_s);
    QCOMPARE(box(window, u"txtchange"_s)->text(), u"9.30"_s);
    QCOMPARE(rowTexts(m_fixture->store(),
                      u"SELECT transid, paid, \"Change\", totalamount FROM tbltrans"_s),
             QStringList{u"1|20.00|9.30|10.70"_s});

    // The next customer: Enter, and the first scan goes into the item code box of sale 2.
    QTRY_VERIFY(window.isActiveWindow());
    QVERIFY(keys({u"Return"_s}));
    QTRY_COMPARE(window.controlState(), frmmain::ControlState::TransactionOpen);
    QVERIFY(scan({u"A1"_s, u"1"_s}));
    QTRY_COMPARE(runningTotal(window), u"1.50"_s);
    QCOMPARE(rowTexts(m_fixture->store(),
                      u"SELECT transid, itemcode, qty FROM tbltrans2 WHERE transid = '2'"_s),
             QStringList{u"2|A1|1"_s});
}

// Thirty edits in a row, by the keyboard and as fast as the windows come: each time the editor
// and its message close, the register is the active window again with the focus on Edit Item,
// so the next Enter opens the editor once more.
void TestDesktop::focusAfterLineEditor()
{
    frmmain& window = openSale();
    QVERIFY(scan({u"A1"_s, u"1"_s}));
    QTRY_COMPARE(runningTotal(window), u"1.50"_s);
    QTRY_VERIFY(lineRow(window, u"Apple"_s) >= 0);
    ReportList* list = receipt(window);
    const QPoint row = list->viewport()->mapTo(
        &window, list->visualRect(list->model()->index(lineRow(window, u"Apple"_s), 1)).center());
    QVERIFY(xdotool({u"mousemove"_s, u"--window"_s, QString::number(window.winId()),
                     QString::number(row.x()), QString::number(row.y()), u"click"_s, u"1"_s}));
    QTRY_COMPARE(window.pickedItemName(), u"Apple"_s);
    button(window, u"cmdedit"_s)->setFocus();
    QTRY_COMPARE(focused(), u"cmdedit"_s);

    int edit = 0;
    // To New QTY, the quantity, on to Change and press it.
    DialogDriver editor([&edit](QDialog*) {
        keys({u"Tab"_s, u"Tab"_s, u"Tab"_s});
        type(QString::number(edit % 9 + 1));
        keys({u"Tab"_s, u"Tab"_s, u"Tab"_s, u"space"_s});
    });
    for (edit = 1; edit <= 30; ++edit) {
        QVERIFY(keys({u"Return"_s}));
        QTRY_COMPARE(m_answerer->texts().size(), edit);
        QCOMPARE(m_answerer->texts().last(), u"Successfully changed"_s);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY2(window.isActiveWindow(),
                     qPrintable(u"edit %1: the register is not active"_s.arg(edit)));
        QCOMPARE(focused(), u"cmdedit"_s);
        QCOMPARE(rowTexts(m_fixture->store(), u"SELECT qty FROM tbltrans2"_s),
                 QStringList{QString::number(edit % 9 + 1)});
    }
    QCOMPARE(editor.names(), QStringList(30, u"frmedit"_s));
}

void TestDesktop::focusAfterDialogs_data()
{
    QTest::addColumn<QString>("control"); // where the focus is when the dialog opens
    QTest::addColumn<QString>("open");    // the keys that open it
    QTest::addColumn<QString>("dialog");  // the dialog, if any
    QTest::addColumn<QString>("message"); // the message, if any
    // Each dialog of the register, closed: the register is active again with its focus where
    // it was, on the control the cashier used to open it.
    QTest::newRow("new item") << u"cmdaddnew"_s << u"Return"_s << u"frmadd"_s << QString();
    QTest::newRow("takings so far")
        << u"txtitemcode"_s << u"ctrl+shift+x"_s << u"TakingsWindow"_s << QString();
    QTest::newRow("close the day refused")
        << u"txtqty"_s << u"ctrl+shift+z"_s << QString()
        << u"Please finish the open sale before closing the day."_s;
    QTest::newRow("items") << u"txtpaid"_s << u"F3"_s << u"ItemsWindow"_s << QString();
    QTest::newRow("nothing to delete")
        << u"cmddelete"_s << u"Return"_s << QString() << u"Please choose a item first"_s;
}

void TestDesktop::focusAfterDialogs()
{
    QFETCH(QString, control);
    QFETCH(QString, open);
    QFETCH(QString, dialog);
    QFETCH(QString, message);
    frmmain& window = openSale();
    DialogDriver closer([](QDialog*) { keys({u"Escape"_s}); });
    for (int round = 1; round <= 10; ++round) {
        QWidget* start = window.findChild<QWidget*>(control);
        QVERIFY(start);
        start->setFocus();
        QTRY_COMPARE(focused(), control);
        QVERIFY(keys({open}));
        if (!dialog.isEmpty())
            QTRY_COMPARE(closer.names().size(), round);
        if (!message.isEmpty())
            QTRY_COMPARE(m_answerer->texts().size(), round);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY2(window.isActiveWindow(),
                     qPrintable(u"round %1: the register is not active"_s.arg(round)));
        QCOMPARE(focused(), control);
    }
    QCOMPARE(closer.names(), dialog.isEmpty() ? QStringList() : QStringList(10, dialog));
    QCOMPARE(m_answerer->texts(), message.isEmpty() ? QStringList() : QStringList(10, message));
}

void TestDesktop::tenderKeysWhereverTheFocusIs_data()
{
    QTest::addColumn<QString>("boxName"); // where the focus is when the keys come
    QTest::newRow("item code box") << u"txtitemcode"_s;
    QTest::newRow("paid box") << u"txtpaid"_s;
}

void TestDesktop::tenderKeysWhereverTheFocusIs()
{
    QFETCH(QString, boxName);
    const QString ini = m_fixture->store().folder() + u"/kel.ini"_s;
    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[tenders]\ncard=yes\nvoucher=yes\n");
    }
    frmmain& window = openSale();
    window.setTenders(Tenders::read(ini));
    ringUp(window, u"A1"_s, u"2"_s);
    QCOMPARE(runningTotal(window), u"3.00"_s);
    QLineEdit* typedIn = box(window, boxName);
    QVERIFY(click(typedIn));
    QTRY_COMPARE(focused(), boxName);

    // F6 with 1.00 in the paid box: a voucher of 1.00, the rest still due.
    if (boxName == u"txtpaid"_s) {
        QVERIFY(type(u"1"_s));
        QVERIFY(keys({u"F6"_s}));
        const auto* tendered = window.findChild<QLabel*>(u"lbltendered"_s);
        QTRY_VERIFY(tendered->isVisible());
        QCOMPARE(tendered->text(), u"Voucher 1.00 \u2014 due 2.00"_s);
        QCOMPARE(box(window, u"txtpaid"_s)->text(), QString());
        QCOMPARE(focused(), u"txtpaid"_s);
    }
    // F5 over an empty paid box: the rest by card.
    QVERIFY(keys({u"F5"_s}));
    QTRY_COMPARE(m_answerer->texts(), QStringList{u"Transaction Successfull!"_s});
    QTRY_COMPARE(window.controlState(), frmmain::ControlState::TransactionClosed);
    QCOMPARE(storedTransactions(m_fixture->store()), QStringList{u"1|3.00|0.00|3.00"_s});
    QCOMPARE(rowTexts(m_fixture->store(), u"SELECT tender, amount FROM tbltender ORDER BY rowid"_s),
             boxName == u"txtpaid"_s ? (QStringList{u"voucher|1.00"_s, u"card|2.00"_s})
                                     : QStringList{u"card|3.00"_s});
    // The item code box kept nothing of the keys.
    QCOMPARE(box(window, u"txtitemcode"_s)->text(), QString());
}

QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
