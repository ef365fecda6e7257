/*
 * A short timer started before the blocking call fires inside the dialog's own event loop and
 * hands the first visible modal dialog to the callback, once.
 */
#include "support/windows.h"

#include <memory>

ModalScript::ModalScript(std::function<void(QDialog*)> script) : m_script(std::move(script))
{
    m_poll.setInterval(1);
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped first, so a script that runs the event loop itself is not entered again.
        m_poll.stop();
        m_ran = true;
        m_script(dialog);
        // The script may close the dialog but not delete it, as it is read again here.
        if (dialog->isVisible()) {
            m_leftOpen = true;
            dialog->reject();
        }
    });
    m_poll.start();
}

void whenModalOpens(std::function<void(QDialog*)> action)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    auto shared = std::make_shared<std::function<void(QDialog*)>>(std::move(action));
    QObject::connect(poll, &QTimer::timeout, poll, [poll, shared] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        // Deferred because the timer is still emitting the signal that runs this lambda.
        poll->deleteLater();
        (*shared)(dialog);
    });
    poll->start();
}
