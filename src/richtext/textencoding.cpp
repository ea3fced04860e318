/*
 * Decodes and encodes plain-text files. Decoding looks for a byte-order mark first (UTF-8, then
 * UTF-16 LE, then UTF-16 BE), drops the mark and decodes the rest. Without a mark it tries strict
 * UTF-8 and falls back to code page 1252. The encoding found goes out through an optional pointer
 * so that encodeTextFile can write the same form back, mark included.
 */
#include "richtext/textencoding.h"

#include "richtext/rtf/codepages.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString decodeTextFile(const QByteArray &bytes, TextEncoding *encoding)
{
    const auto report = [&](TextEncoding e) {
        if (encoding)
            *encoding = e;
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        report(TextEncoding::Utf8Bom);
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    }
    if (bytes.startsWith("\xFF\xFE")) {
        report(TextEncoding::Utf16LE);
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        report(TextEncoding::Utf16BE);
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder(bytes.mid(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Any invalid sequence sets the error flag, so a single stray byte such as a lone 0xE9
    // followed by a space sends the whole file to 1252.
    if (!utf8.hasError()) {
        report(TextEncoding::Utf8);
        return text;
    }
    report(TextEncoding::Windows1252);
    return codepages::decode(bytes, 1252);
}

QByteArray encodeTextFile(const QString &text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case TextEncoding::Utf16LE: {
        QStringEncoder encoder(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(encoder(text));
    }
    case TextEncoding::Utf16BE: {
        QStringEncoder encoder(QStringEncoder::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(encoder(text));
    }
    case TextEncoding::Windows1252:
        return codepages::encode(text, 1252);
    case TextEncoding::Utf8:
        break;
    }
    return text.toUtf8();
}
