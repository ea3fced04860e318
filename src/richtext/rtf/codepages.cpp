/*
 * Converts between Unicode and the bytes of legacy Windows and Mac code pages through ICU. Each
 * code page number maps to the converter name ICU knows it by. Converters, 256-entry lookup tables
 * for single-byte pages and isSupported answers are cached per thread. decodeAppend tries the
 * lookup table first and falls back to a cached converter, which is reset before each use. encode
 * opens a fresh converter on every call. An unknown page falls back to 1252 in both directions.
 */
#include "richtext/rtf/codepages.h"

#include <unicode/ucnv.h>

#include <array>
#include <memory>
#include <unordered_map>

namespace codepages {

namespace {

// Deleter that lets unique_ptr close an ICU converter, so cached and temporary converters are
// released with their owner.
struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Any number not listed becomes "windows-N"; for example, 1250 gives "windows-1250". If ICU has no
// converter of that name, open() yields null.
QByteArray icuName(int codePage)
{
    switch (codePage) {
    case 65001:
        return "UTF-8";
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 932:
        return "windows-31j"; // Shift-JIS as Windows writes it
    case 936:
        return "windows-936-2000";
    case 949:
        return "windows-949-2000";
    case 950:
        return "windows-950-2000";
    case 874:
        return "windows-874-2000";
    case 1361:
        return "ibm-1361";
    case 437:
        return "ibm-437";
    case 850:
        return "ibm-850";
    // Mac code pages, as TextEdit writes them. ICU names them otherwise than Windows does;
    // where ICU has no Mac table of its own, the encoding the Mac one is built on stands in
    // (Arabic, Hebrew and Thai letters stand where those put them).
    case 10000: // Roman
    case 10079: // Icelandic
    case 10010: // Romanian
    case 10082: // Croatian
        return "macintosh";
    case 10001: // Japanese
        return "Shift_JIS";
    case 10002: // Traditional Chinese
        return "Big5";
    case 10003: // Korean
        return "EUC-KR";
    case 10004: // Arabic
        return "ISO-8859-6";
    case 10005: // Hebrew
        return "ISO-8859-8";
    case 10006:
        return "x-mac-greek";
    case 10007: // Cyrillic
    case 10017: // Ukrainian
        return "x-mac-cyrillic";
    case 10008: // Simplified Chinese
        return "GB2312";
    case 10021: // Thai
        return "TIS-620";
    case 10029: // Central European
        return "x-mac-centraleurroman";
    case 10081:
        return "x-mac-turkish";
    default:
        return "windows-" + QByteArray::number(codePage);
    }
}

// Opens a converter that the caller owns. A failed open gives an empty pointer, so callers test
// the result for null.
Converter open(int codePage)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(icuName(codePage).constData(), &status));
    // Failure is reported through status. Resetting here makes a null pointer the only failure
    // signal callers need to check.
    if (U_FAILURE(status))
        converter.reset();
    return converter;
}

// Opening an ICU converter costs far more than converting a short run, and a reader
// decodes thousands of runs: converters and tables are kept per thread.
struct Cache {
    // Keyed by code page. A page that fails to open is not stored, except 1252, whose failure is
    // stored as null.
    std::unordered_map<int, Converter> converters;
    // A null entry records that the page is multi-byte or unknown, so the test is not repeated.
    std::unordered_map<int, std::unique_ptr<std::array<char16_t, 256>>> tables;
    // Remembers isSupported's answers, so each page is probed by opening it only once per thread.
    std::unordered_map<int, bool> supported;
};

Cache &cache()
{
    // ICU converters hold conversion state and must not be shared between threads, so each thread
    // gets its own cache.
    thread_local Cache c;
    return c;
}

// Returns the thread's converter for the page, reset. A page ICU cannot open is served by the 1252
// converter. That failure is not cached, so every call for such a page retries the open. The
// result is null only when 1252 itself cannot be opened.
UConverter *converterFor(int codePage)
{
    Cache &c = cache();
    auto it = c.converters.find(codePage);
    if (it == c.converters.end()) {
        Converter conv = open(codePage);
        if (!conv && codePage != 1252)
            return converterFor(1252);
        it = c.converters.emplace(codePage, std::move(conv)).first;
    }
    // Clears any partial multi-byte character left by the previous run, which would otherwise be
    // joined onto this one.
    ucnv_reset(it->second.get());
    return it->second.get();
}

} // namespace

// Probes the page by opening a throwaway converter and keeps the answer for the thread.
bool isSupported(int codePage)
{
    Cache &c = cache();
    const auto it = c.supported.find(codePage);
    if (it != c.supported.end())
        return it->second;
    const bool known = open(codePage) != nullptr;
    c.supported.emplace(codePage, known);
    return known;
}

// A single-byte page maps each byte through its table to one UTF-16 unit, so out grows by exactly
// length. Other pages go through ICU. With no converter at all, the bytes are taken as Latin-1.
void decodeAppend(const char *bytes, qsizetype length, int codePage, QString &out)
{
    if (length <= 0)
        return;
    if (const char16_t *table = singleByteTable(codePage)) {
        const qsizetype start = out.size();
        out.resize(start + length);
        QChar *dst = out.data() + start;
        for (qsizetype i = 0; i < length; ++i)
            dst[i] = QChar(table[static_cast<unsigned char>(bytes[i])]);
        return;
    }
    UConverter *converter = converterFor(codePage);
    if (!converter) {
        out += QString::fromLatin1(bytes, length);
        return;
    }
    const qsizetype start = out.size();
    // Reserves two UTF-16 units per input byte plus two spare; for example, 3 bytes reserve 8
    // units. The string is shrunk to what ICU wrote.
    out.resize(start + length * 2 + 2);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = ucnv_toUChars(converter, reinterpret_cast<UChar *>(out.data() + start),
                                          int32_t(length * 2 + 2), bytes, int32_t(length), &status);
    // On failure, including running out of the reserved room, everything this call appended is
    // dropped and out is left as it was.
    out.resize(U_FAILURE(status) ? start : start + written);
}

QString decode(const QByteArray &bytes, int codePage)
{
    QString out;
    decodeAppend(bytes.constData(), bytes.size(), codePage, out);
    return out;
}

// Opens its own converter rather than a cached one, so the decoding converters' state is
// untouched. Unknown pages encode as 1252, and empty text gives empty bytes.
QByteArray encode(const QString &text, int codePage)
{
    Converter converter = open(codePage);
    if (!converter)
        converter = open(1252);
    if (!converter || text.isEmpty())
        return QByteArray();
    UErrorCode status = U_ZERO_ERROR;
    // Unmappable characters become one '?'. The status is cleared afterwards because ICU calls
    // given a failing status do nothing.
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    status = U_ZERO_ERROR;
    // Reserves four bytes per UTF-16 unit plus four; for example, 10 characters reserve 44 bytes.
    // The array is truncated to the length written.
    QByteArray out(text.size() * 4 + 4, Qt::Uninitialized);
    const int32_t length = ucnv_fromUChars(converter.get(), out.data(), out.size(),
                                           reinterpret_cast<const UChar *>(text.constData()), text.size(), &status);
    // A failed conversion, including one that overflows this room, gives empty bytes rather than a
    // partial result.
    if (U_FAILURE(status))
        return QByteArray();
    out.truncate(length);
    return out;
}

// Builds the table by decoding each of the 256 byte values alone, using a converter whose maximum
// character size is one. A byte that fails, or that yields other than one unit, becomes U+FFFD. A
// null result is cached too, so multi-byte and unknown pages are probed once per thread.
const char16_t *singleByteTable(int codePage)
{
    Cache &c = cache();
    auto known = c.tables.find(codePage);
    if (known != c.tables.end())
        return known->second ? known->second->data() : nullptr;
    std::unique_ptr<std::array<char16_t, 256>> table;
    Converter conv = open(codePage);
    if (conv && ucnv_getMaxCharSize(conv.get()) == 1) {
        table = std::make_unique<std::array<char16_t, 256>>();
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            UChar unit[4];
            UErrorCode status = U_ZERO_ERROR;
            // Reset before each byte so that no state from the previous byte affects this one.
            ucnv_reset(conv.get());
            const int32_t n = ucnv_toUChars(conv.get(), unit, 4, &byte, 1, &status);
            (*table)[b] = (U_SUCCESS(status) && n == 1) ? unit[0] : char16_t(0xFFFD);
        }
        // Windows maps the five holes of 1252 (0x81, 0x8D, …) to the C1 controls.
        if (codePage == 1252)
            for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
                (*table)[b] = char16_t(b);
    }
    // The pointer is taken before the move. The array lives on the heap, so the pointer stays
    // valid after the unique_ptr moves into the map and through later rehashing.
    const char16_t *result = table ? table->data() : nullptr;
    c.tables.emplace(codePage, std::move(table));
    return result;
}

// Lead-byte ranges per page; for example, in 932 the byte 0x82 starts a two-byte character and
// 0xA0 does not. The Mac pages use the ranges of the encodings icuName gives them.
bool isLeadByte(int codePage, unsigned char b)
{
    switch (codePage) {
    case 932:
    case 10001:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
    case 10002:
        return b >= 0x81 && b <= 0xFE;
    case 10003:
    case 10008:
        return b >= 0xA1 && b <= 0xFE;
    case 1361:
        return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default:
        return false;
    }
}

// Mapping examples: charset 204 gives 1251, and 77 gives 10000. Charsets 79 and 82 both give
// 10003, and any unlisted charset gives 0.
int codePageForCharset(int charset)
{
    switch (charset) {
    case 0:
        return 1252;
    case 77: // the Mac charsets
        return 10000;
    case 78:
        return 10001;
    case 79:
    case 82: // Johab on the Mac: its Korean page is the nearest ICU has
        return 10003;
    case 80:
        return 10008;
    case 81:
        return 10002;
    case 83:
        return 10005;
    case 84:
        return 10004;
    case 85:
        return 10006;
    case 86:
        return 10081;
    case 87:
        return 10021;
    case 88:
        return 10029;
    case 89:
        return 10007;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return 0;
    }
}

} // namespace codepages
