#include "toolkit/eventfilters.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int enterCode = 13;
constexpr int backspaceCode = 8;

} // namespace

KeyPressFilter::KeyPressFilter(QLineEdit* box, Handler handler)
    : QObject(box), m_box(box), m_handler(std::move(handler))
{
    box->installEventFilter(this);
}

int KeyPressFilter::characterCode(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return enterCode;
    case Qt::Key_Backspace:
        return backspaceCode;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return 0;
    default:
        break;
    }
    const QString text = event.text();
    if (text.isEmpty())
        return 0;
    return text.at(0).unicode();
}

bool KeyPressFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);

    const auto& keyEvent = static_cast<const QKeyEvent&>(*event);
    const int code = characterCode(keyEvent);
    if (code == 0)
        return false;
    const int answer = m_handler(code);
    if (answer == code)
        return false;
    if (answer == backspaceCode)
        m_box->backspace();
    else if (answer != 0 && answer != enterCode)
        m_box->insert(QString(QChar(char16_t(answer))));
    return true;
}

LostFocusFilter::LostFocusFilter(QWidget* widget, std::function<void()> handler)
    : QObject(widget), m_handler(std::move(handler))
{
    widget->installEventFilter(this);
}

bool LostFocusFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_handler();
    }
    return QObject::eventFilter(watched, event);
}

KeyDownFilter::KeyDownFilter(QWidget* widget, int key, std::function<void()> handler)
    : QObject(widget), m_key(key), m_handler(std::move(handler))
{
    widget->installEventFilter(this);
}

bool KeyDownFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto& keyEvent = static_cast<const QKeyEvent&>(*event);
        if (keyEvent.key() == m_key && keyEvent.modifiers() == Qt::NoModifier) {
            m_handler();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

WindowShortcutsFirst::WindowShortcutsFirst(QWidget* box, const QWidget* window)
    : QObject(box), m_window(window)
{
    box->installEventFilter(this);
}

bool WindowShortcutsFirst::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    // The box never hears of a key a command of the window answers, so it cannot claim it: the
    // override stays unclaimed and the shortcut runs.
    const QKeySequence pressed(static_cast<const QKeyEvent*>(event)->keyCombination());
    for (const QAction* action : m_window->actions()) {
        if (action->isEnabled() && action->shortcuts().contains(pressed))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

DialogReturnFilter::DialogReturnFilter(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool DialogReturnFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Hide || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow() || !dialog->parentWidget())
        return QObject::eventFilter(watched, event);
    // Once the dialog's own handler has run on: a dialog closed by a message that closes just
    // before it hands the activation back to the dialog's owner, not to the dialog.
    QPointer<QWidget> owner = dialog->parentWidget()->window();
    // Another dialog opened meanwhile (a message about what was entered) keeps the activation.
    QTimer::singleShot(0, owner, [owner] {
        const QWidget* modal = QApplication::activeModalWidget();
        if (owner && owner->isVisible() && !owner->isActiveWindow() && (!modal || modal == owner))
            owner->activateWindow();
    });
    return QObject::eventFilter(watched, event);
}
