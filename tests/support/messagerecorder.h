#pragma once

#include "toolkit/messagebox.h"

#include <QList>
#include <QString>

#include <functional>

// Stands in for the real message boxes while it lives: every message is recorded and answered
// at once, as if the cashier pressed OK. A question is recorded among the messages and answered
// as the test said with answerQuestions(), or, when it said nothing, as Enter answers it: No.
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

    // How the questions from now on are answered (No until a test says otherwise).
    void answerQuestions(MessageBox::Answer answer) { m_answer = answer; }
    // The questions asked since the last clear().
    QStringList questions() const;

    // Runs once, for the next message, before it is "closed".
    void whileOpen(std::function<void(const Message&)> check) { m_whileOpen = std::move(check); }

private:
    QList<Message> m_messages;
    std::function<void(const Message&)> m_whileOpen;
    MessageBox::Answer m_answer = MessageBox::Answer::No;
};

const char* iconName(MessageBox::Icon icon);
