/*
 * Recognises RTF by its leading signature and fills a document with the plain text of the
 * outermost group, turning each \par into a paragraph break.
 */
#include "platform/rtf/rtfreader.h"

#include <QTextCursor>
#include <QTextDocument>

namespace rtf {

bool looksLikeRtf(const QByteArray &data)
{
    int i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

// Placeholder until the real reader lands: keeps only the text outside control words.
bool readRtf(const QByteArray &data, QTextDocument *document)
{
    if (!looksLikeRtf(data))
        return false;
    QString text;
    int depth = 0;
    for (int i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '{') { ++depth; continue; }
        if (c == '}') { --depth; continue; }
        // A control word takes its letters, an optional signed number and one following space; for
        // "\fs24 Hi" the word is "fs", and i lands on the space, so the loop resumes at 'H'.
        if (c == '\\') {
            int j = i + 1;
            while (j < data.size() && std::isalpha(static_cast<unsigned char>(data[j]))) ++j;
            const QByteArray word = data.mid(i + 1, j - i - 1);
            while (j < data.size() && (std::isdigit(static_cast<unsigned char>(data[j])) || data[j] == '-')) ++j;
            if (j < data.size() && data[j] == ' ') ++j;
            if (word == "par") text += QChar(QChar::ParagraphSeparator);
            i = j - 1;
            continue;
        }
        if (c == '\r' || c == '\n' || depth != 1) continue;
        text += QLatin1Char(c);
    }
    document->clear();
    QTextCursor(document).insertText(text);
    return true;
}

} // namespace rtf
