// The real message box, as the cashier sees it. Every other test answers the register's
// messages through the recorder, which sees only the icon asked for and the text; here the box
// itself is shown and read: its caption, its icon, its one button.

#include "support/registerdriver.h"
#include "support/windows.h"
#include "toolkit/messagebox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// What the box showed while it was open, read from inside its exec().
struct ShownBox
{
    bool opened = false;
    bool isMessageBox = false;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    const QWidget* parent = nullptr;
    bool closedByOk = false;
};

// An OK button by its caption's name; any other button by what it is.
QString buttonName(QMessageBox::StandardButton button)
{
    if (button == QMessageBox::Ok)
        return u"OK"_s;
    if (button == QMessageBox::Yes)
        return u"Yes"_s;
    if (button == QMessageBox::No)
        return u"No"_s;
    if (button == QMessageBox::NoButton)
        return u"(not a standard button)"_s;
    return u"standard button 0x%1"_s.arg(uint(button), 0, 16);
}

// Reads what the dialog shows; gives the message box it is, or null.
QMessageBox* readShown(QDialog* dialog, ShownBox& shown)
{
    shown.opened = true;
    shown.caption = dialog->windowTitle();
    shown.parent = dialog->parentWidget();
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (!box)
        return nullptr;
    shown.isMessageBox = true;
    shown.text = box->text();
    shown.icon = box->icon();
    for (QAbstractButton* button : box->buttons())
        shown.buttons << buttonName(box->standardButton(button));
    return box;
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void realBox_data();
    void realBox();
    void question_data();
    void question();
};

void TestMessageBox::cleanup()
{
    QTRY_VERIFY(noWindowShown());
}

void TestMessageBox::realBox_data()
{
    QTest::addColumn<int>("kind"); // MessageBox::Icon
    QTest::addColumn<bool>("overWindow");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QMessageBox::Icon>("icon");
    // As the register uses them: errors and confirmations over its window, the plain message on
    // its own, when the store is missing at start-up and there is no window yet.
    QTest::newRow("critical") << int(MessageBox::Icon::Critical) << true << u"Insufficient funds"_s
                              << QMessageBox::Critical;
    QTest::newRow("information") << int(MessageBox::Icon::Information) << true
                                 << u"Transaction Successfull!"_s << QMessageBox::Information;
    QTest::newRow("none") << int(MessageBox::Icon::None) << false << u"Could not find database"_s
                          << QMessageBox::NoIcon;
}

void TestMessageBox::realBox()
{
    QFETCH(int, kind);
    QFETCH(bool, overWindow);
    QFETCH(QString, text);
    QFETCH(QMessageBox::Icon, icon);

    QWidget window;
    if (overWindow) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QWidget* parent = overWindow ? &window : nullptr;

    ShownBox shown;
    whenModalOpens([&shown](QDialog* dialog) {
        if (QMessageBox* box = readShown(dialog, shown)) {
            const QList<QAbstractButton*> buttons = box->buttons();
            if (buttons.size() == 1) {
                QTest::mouseClick(buttons.first(), Qt::LeftButton);
                shown.closedByOk = !dialog->isVisible() && box->clickedButton() == buttons.first();
            }
        }
        // Whatever the box turned out to be, it must not leave the test waiting.
        if (dialog->isVisible())
            dialog->reject();
    });
    MessageBox::show(parent, MessageBox::Icon(kind), text);

    QVERIFY(shown.opened);
    QVERIFY(shown.isMessageBox);
    QCOMPARE(shown.caption, u"kel"_s);
    QCOMPARE(shown.text, text);
    QCOMPARE(shown.icon, icon);
    QCOMPARE(shown.buttons, QStringList{u"OK"_s});
    QVERIFY(shown.closedByOk);
    QCOMPARE(shown.parent, parent);
}

void TestMessageBox::question_data()
{
    QTest::addColumn<QString>("press"); // the button clicked, or the key pressed
    QTest::addColumn<int>("answer");    // MessageBox::Answer
    QTest::newRow("Yes") << u"Yes"_s << int(MessageBox::Answer::Yes);
    QTest::newRow("No") << u"No"_s << int(MessageBox::Answer::No);
    // A scan or a key meant for the register must never say Yes.
    QTest::newRow("Enter") << u"Enter"_s << int(MessageBox::Answer::No);
    QTest::newRow("Escape") << u"Escape"_s << int(MessageBox::Answer::No);
}

void TestMessageBox::question()
{
    QFETCH(QString, press);
    QFETCH(int, answer);

    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ShownBox shown;
    QString defaultButton;
    whenModalOpens([&](QDialog* dialog) {
        if (QMessageBox* box = readShown(dialog, shown)) {
            if (box->defaultButton())
                defaultButton = buttonName(box->standardButton(box->defaultButton()));
            if (press == u"Enter"_s)
                QTest::keyClick(box, Qt::Key_Return);
            else if (press == u"Escape"_s)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                QTest::mouseClick(
                    box->button(press == u"Yes"_s ? QMessageBox::Yes : QMessageBox::No),
                    Qt::LeftButton);
        }
        if (dialog->isVisible())
            dialog->reject();
    });
    const MessageBox::Answer given =
        MessageBox::ask(&window, u"Post 50025 x O'Hara's oat biscuits?"_s);

    QVERIFY(shown.opened);
    QVERIFY(shown.isMessageBox);
    QCOMPARE(shown.caption, u"kel"_s);
    QCOMPARE(shown.text, u"Post 50025 x O'Hara's oat biscuits?"_s);
    QCOMPARE(shown.icon, QMessageBox::Question);
    QCOMPARE(shown.buttons, (QStringList{u"Yes"_s, u"No"_s}));
    QCOMPARE(defaultButton, u"No"_s);
    QCOMPARE(shown.parent, &window);
    QCOMPARE(int(given), answer);
}

QTEST_MAIN(TestMessageBox)
#include "test_messagebox.moc"
