#include "support/escposdecoder.h"

#include "receipts/codepages.h"

using printing::CodePage;

Decoded decode(const QByteArray& stream)
{
    Decoded out;
    CodePage page = CodePage::Pc437;
    QString text;
    qsizetype i = 0;
    const auto byteAt = [&](qsizetype at) { return static_cast<unsigned char>(stream.at(at)); };
    const auto take = [&](qsizetype count, QList<int>& into) {
        if (i + count > stream.size())
            return false;
        for (qsizetype k = 0; k < count; ++k)
            into.append(byteAt(i++));
        return true;
    };
    const auto named = [](const char* name, const QList<int>& parameters) {
        QString result = QString::fromLatin1(name);
        for (int p : parameters)
            result += u' ' + QString::number(p);
        return result;
    };
    while (i < stream.size()) {
        const unsigned char byte = byteAt(i++);
        QList<int> p;
        if (byte == 0x0A) {
            out.commands.append(QStringLiteral("LF"));
            out.lines.append(text);
            text.clear();
        } else if (byte == 0x10 && i < stream.size() && byteAt(i) == 0x04) {
            ++i;
            if (!take(1, p)) {
                out.error = QStringLiteral("short DLE EOT at %1").arg(i);
                return out;
            }
            out.commands.append(named("DLE EOT", p));
        } else if (byte == 0x1B && i < stream.size()) {
            const char c = static_cast<char>(byteAt(i++));
            const int count = c == '@'                                         ? 0
                              : (c == 't' || c == 'E' || c == 'a' || c == 'd') ? 1
                              : c == 'p'                                       ? 3
                                                                               : -1;
            if (count < 0 || !take(count, p)) {
                out.error =
                    QStringLiteral("unknown or short ESC %1 at %2").arg(QLatin1Char(c)).arg(i);
                return out;
            }
            out.commands.append(named(QByteArray("ESC ").append(c).constData(), p));
            if (c == 't')
                page = p.first() == 19 ? CodePage::Pc858 : CodePage::Pc437;
        } else if (byte == 0x1C && i < stream.size() && byteAt(i) == '.') {
            ++i;
            out.commands.append(QStringLiteral("FS ."));
        } else if (byte == 0x1D && i < stream.size()) {
            const char c = static_cast<char>(byteAt(i++));
            if (c == '!' && take(1, p)) {
                out.commands.append(named("GS !", p));
            } else if (c == 'V' && take(1, p) && (p.first() < 65 || take(1, p))) {
                out.commands.append(named("GS V", p));
            } else if (c == 'v' && take(6, p) && p.at(0) == '0') {
                const int width = p.at(2) + 256 * p.at(3);
                const int height = p.at(4) + 256 * p.at(5);
                if (i + qsizetype(width) * height > stream.size()) {
                    out.error = QStringLiteral("short raster image");
                    return out;
                }
                for (int row = 0; row < height; ++row) {
                    out.rasterRows.append(stream.mid(i, width));
                    i += width;
                }
                out.commands.append(
                    QStringLiteral("GS v 0 %1 %2x%3").arg(p.at(1)).arg(width).arg(height));
            } else {
                out.error =
                    QStringLiteral("unknown or short GS %1 at %2").arg(QLatin1Char(c)).arg(i);
                return out;
            }
        } else if (byte < 0x20) {
            out.error = QStringLiteral("control byte %1 in the text at %2").arg(byte).arg(i - 1);
            return out;
        } else {
            const char32_t character = printing::codePageCharacter(page, byte);
            text += QString::fromUcs4(&character, 1);
        }
    }
    if (!text.isEmpty())
        out.error = QStringLiteral("text after the last line feed: ") + text;
    return out;
}
