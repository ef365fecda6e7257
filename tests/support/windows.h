#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Finds a control of a window by its name; fails the test when there is none.
template <typename Control> Control* control(const QWidget* window, const QString& name)
{
    auto* found = window->findChild<Control*>(name);
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("no control named %1").arg(name)), __FILE__,
                     __LINE__);
    return found;
}

// Runs a script in the next modal dialog from inside its exec(), as soon as it is open, while
// it lives; closes the dialog if the script left it open, so that a failed check cannot leave
// the test waiting on it.
class ModalScript
{
public:
    explicit ModalScript(std::function<void(QDialog*)> script);
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // A dialog opened and the script ran in it.
    bool ran() const { return m_ran; }
    // The script left the dialog open.
    bool leftOpen() const { return m_leftOpen; }

private:
    QTimer m_poll;
    std::function<void(QDialog*)> m_script;
    bool m_ran = false;
    bool m_leftOpen = false;
};

// Runs an action on the next modal dialog as soon as it is open (the dialog's exec() blocks the
// test, so the action runs from inside its event loop). The action must close the dialog.
void whenModalOpens(std::function<void(QDialog*)> action);
