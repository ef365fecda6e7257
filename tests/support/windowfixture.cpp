#include "support/windowfixture.h"

#include "register/frmmain.h"
#include "register/registerwindow.h"
#include "support/registerdriver.h"
#include "values/clock.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The windows still there, by class and name, for the message of a failed close.
QString windowsLeft()
{
    QStringList names;
    for (const QWidget* window : QApplication::topLevelWidgets())
        names << QString::fromLatin1(window->metaObject()->className()) + u' ' +
                     window->objectName() + (window->isVisible() ? u" (shown)"_s : QString());
    return names.join(u", "_s);
}

} // namespace

WindowFixture::WindowFixture(Messages messages)
{
    m_valid = m_store.isValid() && m_store.open();
    if (messages == Messages::Recorded)
        m_messages.emplace();
}

WindowFixture::~WindowFixture()
{
    // The window goes first, while the recorder and the fixed clock still stand, so whatever it
    // does on closing meets both.
    m_window.reset();
    m_form = nullptr;
    m_messages.reset();
    if (m_clockFixed)
        Clock::setSourceForTesting(nullptr);
}

MessageRecorder& WindowFixture::messages()
{
    if (!m_messages)
        qFatal("the fixture shows the real message boxes and records none");
    return *m_messages;
}

void WindowFixture::setNow(const QDateTime& now)
{
    m_now = now;
    // The source reads m_now through this, so it is installed once and later calls only change the
    // value; the destructor has to take it out again.
    if (!m_clockFixed) {
        m_clockFixed = true;
        Clock::setSourceForTesting([this] { return m_now; });
    }
}

frmmain& WindowFixture::makeRegister()
{
    drop();
    auto window = std::make_unique<frmmain>(saleRegister());
    m_form = window.get();
    m_window = std::move(window);
    return *m_form;
}

QWidget& WindowFixture::hold(std::unique_ptr<QWidget> window)
{
    drop();
    // A window of another class leaves m_form null: window() then works, but form() ends the run.
    m_form = qobject_cast<frmmain*>(window.get());
    m_window = std::move(window);
    return *m_window;
}

frmmain& WindowFixture::openRegister(Wait wait)
{
    makeRegister();
    show(wait);
    return *m_form;
}

frmmain& WindowFixture::openSale(Wait wait)
{
    frmmain& window = openRegister(wait);
    newTransaction(window);
    if (window.controlState() != frmmain::ControlState::TransactionOpen)
        qWarning("New Transaction did not open a sale");
    return window;
}

RegisterWindow& WindowFixture::openRegisterWindow(const QString& settingsPath, Wait wait)
{
    drop();
    auto window = std::make_unique<RegisterWindow>(saleRegister(), settingsPath);
    RegisterWindow& shown = *window;
    m_form = &window->form();
    m_window = std::move(window);
    show(wait);
    return shown;
}

void WindowFixture::show(Wait wait)
{
    m_window->show();
    if (wait == Wait::Active) {
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("the register window did not become active");
    } else if (!QTest::qWaitForWindowExposed(m_window.get())) {
        qWarning("the register window was not exposed");
    }
}

frmmain& WindowFixture::form() const
{
    if (!m_form)
        qFatal("no register window is open");
    return *m_form;
}

QWidget& WindowFixture::window() const
{
    if (!m_window)
        qFatal("no register window is open");
    return *m_window;
}

void WindowFixture::drop()
{
    m_window.reset();
    m_form = nullptr;
}

void WindowFixture::close()
{
    // Hidden windows count as well, and windowsLeft marks the visible ones "(shown)" in the
    // message.
    drop();
    // What the window handed on for later deletion (a box, a dialog, a popup) goes once the
    // events are handled; a window still there after that outlived the register.
    QTRY_VERIFY2(QApplication::topLevelWidgets().isEmpty(), qPrintable(windowsLeft()));
}
