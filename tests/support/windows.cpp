#include "support/windows.h"

#include <memory>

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
        poll->deleteLater();
        (*shared)(dialog);
    });
    poll->start();
}
