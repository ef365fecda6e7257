#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// The time zone of the process, set for the length of a test and set back after it.
class LocalZone
{
public:
    explicit LocalZone(const QByteArray& zone) : m_before(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        qputenv("TZ", m_before);
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    QByteArray m_before;
};
