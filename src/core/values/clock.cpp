#include "values/clock.h"

namespace Clock {
namespace {

std::function<QDateTime()>& source()
{
    static std::function<QDateTime()> current;
    return current;
}

} // namespace

QDateTime now()
{
    return source() ? source()() : QDateTime::currentDateTime();
}

void setSourceForTesting(std::function<QDateTime()> replacement)
{
    source() = std::move(replacement);
}

} // namespace Clock
