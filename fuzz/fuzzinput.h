#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// What the fuzz targets share: turning the fuzzer's bytes into the texts a cashier could type,
// and stopping with a readable report when a property does not hold.
namespace fuzz {

// The first byte picks how the rest is read: as UTF-8 (what a keyboard gives), as Latin-1 (every
// byte one character, so the digits, signs and blanks the parsers look for come up often) or as
// UTF-16 (unpaired surrogates and all).
inline QString text(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    const auto length = qsizetype(size - 1);
    switch (data[0] % 3) {
    case 0:
        return QString::fromUtf8(bytes, length);
    case 1:
        return QString::fromLatin1(bytes, length);
    default: {
        QString wide(length / 2, Qt::Uninitialized);
        std::memcpy(wide.data(), bytes, std::size_t(length / 2) * sizeof(char16_t));
        return wide;
    }
    }
}

// Reads a fixed-size value from the front of the input, zero-filled when it is shorter.
template <typename T> T take(const uint8_t*& data, size_t& size)
{
    T value{};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

using Wide = __int128;

inline QString wideText(Wide value)
{
    if (value == 0)
        return QStringLiteral("0");
    const bool negative = value < 0;
    QString digits;
    for (Wide rest = negative ? -value : value; rest > 0; rest /= 10)
        digits.prepend(QChar(char16_t(u'0' + int(rest % 10))));
    return negative ? u'-' + digits : digits;
}

inline bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A plain decimal text (blanks around it, a sign, at most 30 significant digits, one point, a
// small exponent) times 10^decimals, rounded half away from zero, worked out exactly in 128 bits:
// the answer the register's conversions must give, reached another way. Beyond the limit it is
// only known to be too large; any other text is left to the other checks.
struct Exact
{
    enum class Kind { NotPlain, TooLarge, Value };
    Kind kind = Kind::NotPlain;
    Wide value = 0;
};

inline Exact exactScaled(const QString& input, int decimals, Wide limit)
{
    qsizetype i = 0;
    qsizetype end = input.size();
    while (i < end && isBlank(input[i]))
        ++i;
    while (end > i && isBlank(input[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (input[i] == u'+' || input[i] == u'-'))
        negative = input[i++] == u'-';
    Wide digits = 0;
    int significant = 0;
    int fraction = 0;
    bool point = false;
    bool anyDigit = false;
    for (; i < end; ++i) {
        const QChar c = input[i];
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            if (digits != 0 || c != u'0')
                ++significant;
            if (significant > 30)
                return {};
            digits = digits * 10 + (c.unicode() - u'0');
            if (point)
                ++fraction;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return {};
    int exponent = 0;
    if (i < end && (input[i] == u'e' || input[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (input[i] == u'+' || input[i] == u'-'))
            negativeExponent = input[i++] == u'-';
        if (i >= end || input[i] < u'0' || input[i] > u'9')
            return {};
        for (; i < end && input[i] >= u'0' && input[i] <= u'9'; ++i) {
            exponent = exponent * 10 + (input[i].unicode() - u'0');
            if (exponent > 60)
                return {};
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != end)
        return {};

    int shift = exponent - fraction + decimals;
    Wide scaled = digits;
    if (shift >= 0) {
        for (; shift > 0 && scaled != 0; --shift) {
            if (scaled > limit)
                return {Exact::Kind::TooLarge}; // stop before 128 bits could wrap
            scaled *= 10;
        }
    } else if (-shift > 37) {
        scaled = 0; // 30 digits moved 38 places down: far below one half
    } else {
        Wide divisor = 1;
        for (int cut = -shift; cut > 0; --cut)
            divisor *= 10;
        const Wide rest = scaled % divisor;
        scaled /= divisor;
        if (rest * 2 >= divisor)
            ++scaled;
    }
    if (scaled > limit)
        return {Exact::Kind::TooLarge};
    return {Exact::Kind::Value, negative ? -scaled : scaled};
}

[[noreturn]] inline void fail(const char* property, const QString& input, const QString& got,
                              const QString& expected = {})
{
    std::fprintf(stderr, "property broken: %s\n  input:    \"%s\"\n  got:      \"%s\"\n", property,
                 input.toUtf8().constData(), got.toUtf8().constData());
    if (!expected.isNull())
        std::fprintf(stderr, "  expected: \"%s\"\n", expected.toUtf8().constData());
    std::abort();
}

inline void check(bool holds, const char* property, const QString& input, const QString& got,
                  const QString& expected = {})
{
    if (!holds)
        fail(property, input, got, expected);
}

} // namespace fuzz
