#pragma once

#include "toolkit/messagebox.h"

#include <QList>
#include <QString>

#include <functional>

// Stands in for the real message boxes while it lives: every message is recorded and answered
// at once, as if the cashier pressed OK. A question is recorded among the messages and answered
// as the test said with answer(), or, when it said nothing, as Enter answers it: No, the default.
// A check can run "while the box is open", to look at the windows before the handler goes on.
class MessageRecorder
{
public:
    struct Message
    {
        MessageBox::Icon icon;
        QString text;
        bool question = false;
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

    // The answers to the next questions, in turn; a question asked after them is answered No.
    void answer(std::initializer_list<MessageBox::Answer> answers) { m_answers << answers; }
    // The questions asked since the last clear().
    QStringList questions() const;

    // Runs once, for the next message, before it is "closed".
    void whileOpen(std::function<void(const Message&)> check) { m_whileOpen = std::move(check); }

private:
    QList<Message> m_messages;
    std::function<void(const Message&)> m_whileOpen;
    QList<MessageBox::Answer> m_answers;
};

const char* iconName(MessageBox::Icon icon);
