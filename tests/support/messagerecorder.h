#pragma once

#include "toolkit/messagebox.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Stands in for the real message boxes while it lives: every message is recorded and answered
// at once, as if the cashier pressed OK. A question is recorded too (with the question icon) and
// answered with its default button, or with the answer the test gave. A check can run "while the
// box is open", to look at the windows before the handler goes on.
class MessageRecorder
{
public:
    struct Message
    {
        MessageBox::Icon icon;
        QString text;
        // For a question: the button Enter would press.
        MessageBox::Button defaultButton = MessageBox::Button::No;
    };

    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const QList<Message>& messages() const { return m_messages; }
    QStringList texts() const;
    // The text of the only message shown since the last clear(); fails the test otherwise.
    QString only() const;
    void clear() { m_messages.clear(); }

    // Every question from now on is answered Yes (or No), whatever its default button.
    void answer(MessageBox::Button button) { m_answer = button; }
    // The texts of the questions asked since the last clear().
    QStringList questions() const;

    // Runs once, for the next message, before it is "closed".
    void whileOpen(std::function<void(const Message&)> check) { m_whileOpen = std::move(check); }

private:
    QList<Message> m_messages;
    std::function<void(const Message&)> m_whileOpen;
    std::optional<MessageBox::Button> m_answer;
};

const char* iconName(MessageBox::Icon icon);
