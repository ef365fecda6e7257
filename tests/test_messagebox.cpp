// The real message box, as the cashier sees it. Every other test answers the register's
// messages through the recorder, which sees only the icon asked for and the text; here the box
// itself is shown and read: its caption, its icon, its one button.

#include "support/registerdriver.h"
#include "support/windows.h"
#include "toolkit/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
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

// OK, Yes and No by their captions' names; any other button by what it is.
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

// Reads what a dialog showed into shown; gives the message box it is, if it is one.
QMessageBox* read(QDialog* dialog, ShownBox& shown)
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
    void realQuestion_data();
    void realQuestion();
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
        if (QMessageBox* box = read(dialog, shown)) {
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

void TestMessageBox::realQuestion_data()
{
    QTest::addColumn<int>("defaultButton"); // MessageBox::Button
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("focused");
    // Enter presses the default button, which has the focus; Escape says No whatever the default.
    QTest::newRow("default No, Enter")
        << int(MessageBox::Button::No) << int(Qt::Key_Return) << false << u"No"_s;
    QTest::newRow("default Yes, Enter")
        << int(MessageBox::Button::Yes) << int(Qt::Key_Return) << true << u"Yes"_s;
    QTest::newRow("default Yes, Escape")
        << int(MessageBox::Button::Yes) << int(Qt::Key_Escape) << false << u"Yes"_s;
}

void TestMessageBox::realQuestion()
{
    QFETCH(int, defaultButton);
    QFETCH(int, key);
    QFETCH(bool, yes);
    QFETCH(QString, focused);

    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ShownBox shown;
    QString focusedButton;
    whenModalOpens([&](QDialog* dialog) {
        if (QMessageBox* box = read(dialog, shown)) {
            for (QAbstractButton* button : box->buttons()) {
                if (button->hasFocus())
                    focusedButton = buttonName(box->standardButton(button));
            }
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                            Qt::Key(key));
        }
        if (dialog->isVisible())
            dialog->reject();
    });
    const bool answer =
        MessageBox::question(&window, u"Close the day?"_s, MessageBox::Button(defaultButton));

    QVERIFY(shown.opened);
    QVERIFY(shown.isMessageBox);
    QCOMPARE(shown.caption, u"kel"_s);
    QCOMPARE(shown.text, u"Close the day?"_s);
    QCOMPARE(shown.icon, QMessageBox::Question);
    shown.buttons.sort();
    QCOMPARE(shown.buttons, (QStringList{u"No"_s, u"Yes"_s}));
    QCOMPARE(focusedButton, focused);
    QCOMPARE(answer, yes);
    QCOMPARE(shown.parent, &window);
}

QTEST_MAIN(TestMessageBox)
#include "test_messagebox.moc"
