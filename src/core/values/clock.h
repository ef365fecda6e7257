#pragma once

#include <QDateTime>

#include <functional>

// The current date and time, in one place, so that a test can fix it.
namespace Clock {

QDateTime now();

// An empty source brings back the system clock.
void setSourceForTesting(std::function<QDateTime()> source);

} // namespace Clock
