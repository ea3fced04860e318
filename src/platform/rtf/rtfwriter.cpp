/*
 * Produces RTF bytes from a whole document or a selection, text only, with paragraph breaks as
 * \par and the rest escaped.
 */
#include "platform/rtf/rtfwriter.h"

#include <QTextCursor>
#include <QTextDocument>

namespace rtf {

namespace {
QByteArray escapeText(const QString &text)
{
    QByteArray out;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u == QChar::ParagraphSeparator) out += "\\par\r\n";
        else if (u == '\\' || u == '{' || u == '}') { out += '\\'; out += char(u); }
        else if (u < 128) out += char(u);
        else out += "\\u" + QByteArray::number(short(u)) + '?';
    }
    return out;
}
} // namespace

// Placeholder until the real writer lands: text only.
QByteArray writeRtf(const QTextDocument &document)
{
    return "{\\rtf1\\ansi\\deff0 " + escapeText(document.toPlainText().replace('\n', QChar(QChar::ParagraphSeparator))) + "}";
}

QByteArray writeRtfSelection(const QTextCursor &selection)
{
    return "{\\rtf1\\ansi\\deff0 " + escapeText(selection.selectedText()) + "}";
}

} // namespace rtf
