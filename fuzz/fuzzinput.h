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
