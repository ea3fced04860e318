#include "richtext/rtf/readerparts.h"

#include "richtext/rtf/codepages.h"
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfpicture.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// Groups the pane cannot show but the note keeps: floating pictures and embedded objects (shown
// as their picture), footnotes and comments (a mark with their text on hover), headers and
// footers (unseen). Each stands in the text as one character holding its group as read.

namespace rtf::reading {

namespace {

// The first "\pict" word in the group: the picture it shows. Its data never holds a backslash.
const char *firstPicture(const char *begin, const char *end)
{
    for (const char *p = begin; p + 5 <= end; ++p) {
        p = static_cast<const char *>(std::memchr(p, '\\', size_t(end - p)));
        if (!p || p + 5 > end)
            return nullptr;
        if (std::memcmp(p, "\\pict", 5) == 0 && (p + 5 == end || !std::isalpha(static_cast<unsigned char>(p[5]))))
            return p;
        if (p + 4 <= end && std::memcmp(p, "\\bin", 4) == 0)
            return nullptr; // binary data follows: not worth the risk of reading it as words
    }
    return nullptr;
}

// The parameter of a control word in the group, or -1.
int wordParameter(const QByteArray &group, const char *word)
{
    const qsizetype at = group.indexOf(word);
    if (at < 0)
        return -1;
    qsizetype i = at + qsizetype(std::strlen(word));
    long long value = 0;
    bool any = false;
    while (i < group.size() && group[i] >= '0' && group[i] <= '9' && value < 100'000'000) {
        value = value * 10 + (group[i++] - '0');
        any = true;
    }
    return any ? int(value) : -1;
}

// The size a shape or object is shown at without a picture: its own extent, or a placeholder's.
QSizeF extent(const QByteArray &group)
{
    auto pixels = [](int twips) { return std::clamp(twips / twipsPerPixel, 8.0, 2000.0); };
    const int w = wordParameter(group, "\\objw"), h = wordParameter(group, "\\objh");
    if (w > 0 && h > 0)
        return QSizeF(pixels(w), pixels(h));
    const int l = wordParameter(group, "\\shpleft"), r = wordParameter(group, "\\shpright");
    const int t = wordParameter(group, "\\shptop"), b = wordParameter(group, "\\shpbottom");
    if (l >= 0 && r > l && t >= 0 && b > t)
        return QSizeF(pixels(r - l), pixels(b - t));
    return QSizeF(64, 64);
}

} // namespace

// The text of a footnote or comment, for its tooltip: its words and characters without
// formatting, inner destinations left out. Bytes are read as the document's code page.
QString Reader::keptText(const char *p, const char *end) const
{
    QString text;
    QByteArray bytes;
    int skipDepth = 0, depth = 0;
    auto flush = [&] {
        codepages::decodeAppend(bytes.constData(), bytes.size(), m_ansiCodePage, text);
        bytes.clear();
    };
    while (p < end && text.size() + bytes.size() < 1000) {
        const char c = *p++;
        if (c == '{') {
            ++depth;
            if (p + 1 < end && p[0] == '\\' && p[1] == '*' && !skipDepth)
                skipDepth = depth;
        } else if (c == '}') {
            if (skipDepth == depth)
                skipDepth = 0;
            --depth;
        } else if (c == '\\' && p < end) {
            const char *word = p;
            while (p < end && std::isalpha(static_cast<unsigned char>(*p)))
                ++p;
            const std::string_view name(word, size_t(p - word));
            if (name.empty()) {
                if (*p == '\'' && end - p >= 3) {
                    if (!skipDepth)
                        bytes.append(char(QByteArray(p + 1, 2).toInt(nullptr, 16)));
                    p += 3;
                } else {
                    if (!skipDepth && (*p == '\\' || *p == '{' || *p == '}'))
                        bytes.append(*p);
                    ++p;
                }
                continue;
            }
            const char *digits = p;
            if (p < end && *p == '-')
                ++p;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
            if (p < end && *p == ' ')
                ++p;
            if (skipDepth)
                continue;
            if (name == "par" || name == "line" || name == "tab") {
                bytes.append(' ');
            } else if (name == "u") {
                flush();
                const int unit = QByteArray(digits, int(p - digits)).trimmed().toInt();
                text += QChar(char16_t(unit < 0 ? unit + 65536 : unit));
                if (p < end && *p != '\\' && *p != '{' && *p != '}')
                    ++p; // its fallback character
            }
        } else if (!skipDepth && c != '\r' && c != '\n') {
            bytes.append(c);
        }
    }
    flush();
    return text.simplified();
}

// A group kept as read: from its brace (or "{" and the word when the word does not open it)
// to its closing brace.
void Reader::keptGroup(Kw kw, const char *wordAt, std::string_view word)
{
    if (st().dest != Dest::Text || (m_stack.size() < 2 && m_overflowDepth == 0)) {
        skipDestination(word); // not in the text (a field's instruction, a font table …)
        return;
    }
    const char *from = groupStart(wordAt);
    skipGroup();
    QByteArray group;
    group.reserve(m_p - from + 2);
    if (from == wordAt)
        group.append('{');
    group.append(from, m_p - from);
    if (!group.endsWith('}')) // the file ended inside the group
        group.append('}');
    QTextImageFormat format;
    if (kw == Kw::KeptShape || kw == Kw::KeptObject) {
        QSizeF shown = extent(group);
        if (const char *pict = firstPicture(group.constBegin(), group.constEnd())) {
            PictureInfo info;
            const char *gEnd = group.constEnd();
            scanPictureGroup(pict + 5, gEnd, &info, false);
            if (!(info.goalWidth > 0 && info.goalHeight > 0) && !(info.width > 0 && info.height > 0))
                scanPictureGroup(pict + 5, gEnd, &info, true);
            shown = displaySize(info);
        }
        format = pictureFormat(addPicture(group), shown);
    } else {
        if (kw == Kw::KeptComment)
            group.prepend("\\chatn "); // its mark in the text goes with it
        format = pictureFormat(addPicture(group), QSizeF());
        format.setProperty(keptLookProperty, kw == Kw::KeptHidden ? int(KeptLook::Unseen) : int(KeptLook::Mark));
        if (kw != Kw::KeptHidden) {
            const QString text = keptText(wordAt, m_p);
            format.setToolTip(text);
            if (kw == Kw::KeptNote) {
                format.setProperty(keptLookProperty, int(KeptLook::Unseen));
                if (m_footnoteMarkRun >= 0 && size_t(m_footnoteMarkRun) < m_runs.size() &&
                    m_runs[m_footnoteMarkRun].second.hasProperty(footnoteMarkProperty))
                    m_runs[m_footnoteMarkRun].second.setToolTip(text);
            }
        }
    }
    m_footnoteMarkRun = -1;
    prepareText();
    flushText();
    m_runs.emplace_back(QString(QChar::ObjectReplacementCharacter), format);
}

} // namespace rtf::reading
