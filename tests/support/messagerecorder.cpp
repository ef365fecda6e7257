#include "support/messagerecorder.h"

#include <QTest>

MessageRecorder::MessageRecorder()
{
    MessageBox::setPresenter([this](QWidget*, MessageBox::Icon icon, const QString& text) {
        m_messages.append({icon, text});
        if (auto check = std::exchange(m_whileOpen, nullptr))
            check(m_messages.last());
    });
    MessageBox::setQuestioner(
        [this](QWidget*, const QString& text, MessageBox::Button defaultButton) {
            m_messages.append({MessageBox::Icon::Question, text, defaultButton});
            if (auto check = std::exchange(m_whileOpen, nullptr))
                check(m_messages.last());
            return m_answer.value_or(defaultButton) == MessageBox::Button::Yes;
        });
}

MessageRecorder::~MessageRecorder()
{
    MessageBox::setPresenter(nullptr);
    MessageBox::setQuestioner(nullptr);
}

QStringList MessageRecorder::questions() const
{
    QStringList list;
    for (const Message& message : m_messages) {
        if (message.icon == MessageBox::Icon::Question)
            list << message.text;
    }
    return list;
}

QStringList MessageRecorder::texts() const
{
    QStringList list;
    for (const Message& message : m_messages)
        list << message.text;
    return list;
}

QString MessageRecorder::only() const
{
    if (m_messages.size() != 1) {
        QTest::qFail(qPrintable(QStringLiteral("expected one message, saw: [%1]")
                                    .arg(texts().join(QStringLiteral(" | ")))),
                     __FILE__, __LINE__);
        // Reached after the failure is recorded; the caller goes on with an empty text.
        return {};
    }
    return m_messages.first().text;
}

const char* iconName(MessageBox::Icon icon)
{
    switch (icon) {
    case MessageBox::Icon::None:
        return "none";
    case MessageBox::Icon::Information:
        return "information";
    case MessageBox::Icon::Critical:
        return "critical";
    case MessageBox::Icon::Question:
        return "question";
    }
    return "?";
}
