#include "richtext/rtf/rtftext.h"

#include <QChar>

#include <array>

namespace rtf {

namespace {

// Characters of Windows-1252 above 0x7F that are not Latin-1 (0x80..0x9F).
constexpr std::array<char16_t, 32> cp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Maps a character to its Windows-1252 byte, or -1: U+20AC sits at index 0 and gives 0x80, U+00E9
// gives 0xE9 directly.
int cp1252Byte(char16_t c)
{
    if (c >= 0xA0 && c <= 0xFF)
        return c;
    if (c < 0x152 || c > 0x2122) // outside the few characters 1252 adds to Latin-1
        return -1;
    for (int i = 0; i < 32; ++i)
        if (cp1252High[i] == c && !(c >= 0x80 && c <= 0x9F))
            return 0x80 + i;
    return -1;
}

} // namespace

void appendText(QByteArray &out, QStringView s, bool &needSpace)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0x20 && c < 0x80) {
            // An escaped symbol ends itself, so no space is owed after it.
            if (c == '\\' || c == '{' || c == '}') {
                out.append('\\');
                out.append(char(c));
                needSpace = false;
                continue;
            }
            // A pending delimiter is written once before the run: "\par" then "Hi" gives "\par
            // Hi".
            if (needSpace) {
                out.append(' ');
                needSpace = false;
            }
            // Plain ASCII runs go out in one piece.
            qsizetype j = i + 1;
            while (j < n) {
                const char16_t d = s[j].unicode();
                if (d < 0x20 || d >= 0x80 || d == '\\' || d == '{' || d == '}')
                    break;
                ++j;
            }
            const qsizetype at = out.size();
            out.resize(at + (j - i));
            char *to = out.data() + at;
            for (qsizetype k = i; k < j; ++k)
                *to++ = char(s[k].unicode());
            // The loop's ++i then lands on the first character after the run.
            i = j - 1;
            continue;
        }
        appendUnit(out, c, needSpace);
    }
}

void appendUnit(QByteArray &out, char16_t c, bool &needSpace)
{
    needSpace = false;
    switch (c) {
    case u'\t':
        out.append("\\tab");
        needSpace = true;
        return;
    case QChar::LineSeparator:
        out.append("\\line");
        needSpace = true;
        return;
    case QChar::ParagraphSeparator:
        out.append("\\par");
        needSpace = true;
        return;
    case QChar::Nbsp:
        out.append("\\~");
        return;
    case QChar::ObjectReplacementCharacter:
        return; // an image: not written
    default:
        break;
    }
    // Other C0 control characters are dropped.
    if (c < 0x20)
        return;
    const int byte = cp1252Byte(c);
    if (byte >= 0) {
        static const char hex[] = "0123456789abcdef";
        // For example, é (0xE9) gives "\'e9".
        const char esc[4] = {'\\', '\'', hex[byte >> 4], hex[byte & 15]};
        out.append(esc, 4);
        return;
    }
    // Any other UTF-16 code unit, surrogates included, as a signed \uN with "?" for
    // readers that do not know it.
    char unit[12] = {'\\', 'u'};
    int n = 2;
    int value = int(short(c));
    if (value < 0) {
        unit[n++] = '-';
        value = -value;
    }
    char digits[6];
    int d = 0;
    do {
        digits[d++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    while (d)
        unit[n++] = digits[--d];
    unit[n++] = '?';
    out.append(unit, n);
}

} // namespace rtf
