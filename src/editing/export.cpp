/*
 * Turns the program's "description|pattern" filter string into Qt name filters, maps the chosen
 * filter to RTF or plain text and to a default extension, and builds the bytes of plain-text
 * exports. Each text export first drops the document's internal marks, then turns every "\n" into
 * the platform line end, and only then picks an encoding, so the choice sees the final characters.
 * noteTextBytes keeps a byte-order-marked Unicode encoding the note was loaded with.
 * selectionTextBytes always goes by the platform and never writes a mark.
 */
#include "editing/export.h"

#include "platform/atomicfile.h"
#include "richtext/plaintext.h"
#include "richtext/rtf/codepages.h"

namespace exporting {

QStringList qtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken two at a time, so a last description without a pattern is dropped;
    // SaveFilter's four parts give i = 0 and 2, two filters.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString &description = parts.at(i);
        QString patterns = parts.at(i + 1);
        // "*.RTF;*.DOC" becomes "*.RTF *.DOC", the space-separated form a Qt name filter shows in
        // its parentheses.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "RTF format (*.RTF)" already holds "(*.RTF)" and is kept as it stands; "RTF format"
        // alone would become "RTF format (*.RTF)".
        if (description.contains(QLatin1Char('(') + patterns + QLatin1Char(')')))
            filters << description;
        else
            filters << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return filters;
}

Format formatForFilter(int filterIndex)
{
    // Filter 0 or 2 alike gives plain text.
    return filterIndex == 1 ? Format::Rtf : Format::Text;
}

QString withDefaultExtension(const QString &path, int filterIndex)
{
    if (path.contains(QLatin1Char('.')))
        return path;
    return path + (formatForFilter(filterIndex) == Format::Rtf ? QStringLiteral(".RTF") : QStringLiteral(".TXT"));
}

QString lineEnd()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

namespace {

// Plain text without a byte-order mark in the platform's text encoding: UTF-8 on Linux;
// on Windows the ANSI code page when it holds every character, else UTF-8 with its mark
// so that no character turns into "?".
TextEncoding platformTextEncoding(const QString &text)
{
#ifdef Q_OS_WIN
    // A round trip through code page 1252 gives the same text only when every character has a
    // place in it; any other character comes back changed.
    if (codepages::decode(codepages::encode(text, 1252), 1252) == text)
        return TextEncoding::Windows1252;
    return TextEncoding::Utf8Bom;
#else
    Q_UNUSED(text);
    return TextEncoding::Utf8;
#endif
}

} // namespace

TextEncoding noteExportEncoding(TextEncoding loaded, const QString &text)
{
    switch (loaded) {
    case TextEncoding::Utf8Bom:
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return loaded;
    case TextEncoding::Utf8:
    case TextEncoding::Windows1252:
        // A plain UTF-8 or 1252 file carries no mark to keep, so its export follows the platform.
        break;
    }
    return platformTextEncoding(text);
}

QByteArray noteTextBytes(const QString &plainText, TextEncoding loaded)
{
    QString text = plaintext::withoutInternalMarks(plainText);
    text.replace(QLatin1Char('\n'), lineEnd());
    return encodeTextFile(text, noteExportEncoding(loaded, text));
}

QByteArray selectionTextBytes(const QString &selectionText)
{
    QString text = plaintext::withoutInternalMarks(selectionText);
    text.replace(QLatin1Char('\n'), lineEnd());
    // Utf8Bom comes back only on Windows, when code page 1252 cannot hold the text.
    const TextEncoding encoding = platformTextEncoding(text);
    // The selection is written without a byte-order mark.
    return encoding == TextEncoding::Utf8Bom ? text.toUtf8() : encodeTextFile(text, encoding);
}

bool writeExport(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeFileAtomically(path, bytes, error);
}

QString failureText(const QString &path, const QString &error)
{
    return QStringLiteral("Cannot create file \"%1\".\r%2").arg(path, error);
}

} // namespace exporting
