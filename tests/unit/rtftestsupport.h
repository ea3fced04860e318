#pragma once

// Helpers shared by the RTF tests: where the corpus lives, and the text of a document as
// LibreOffice's text export writes it (list labels in front of their items).
#include "richtext/rtf/listnumbers.h"
#include "richtext/rtf/symbolfonts.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <string>
#include <vector>

namespace rtftest {

// LibreOffice converts RTF files (inputs) with one of its filters into outDir, in a profile of
// the test's own. A first start on a loaded machine takes minutes.
inline bool convertWithLibreOffice(const QString &soffice, const QString &profile, const QString &filter,
                                   const QString &outDir, const QStringList &inputs)
{
    QProcess p;
    const QStringList args{QStringLiteral("-env:UserInstallation=file://") + profile,
                           QStringLiteral("--headless"),
                           QStringLiteral("--infilter=Rich Text Format"),
                           QStringLiteral("--convert-to"),
                           filter,
                           QStringLiteral("--outdir"),
                           outDir};
    p.start(soffice, args + inputs);
    return p.waitForFinished(600'000) && p.exitStatus() == QProcess::NormalExit;
}

inline QString sourceDir()
{
    return QStringLiteral(QUILLORY_SOURCE_DIR);
}

// The shared corpus of real files, or an empty string when this checkout has none.
inline QString samplesDir()
{
    const QString dir = qEnvironmentVariable("QUILLORY_SAMPLES_DIR");
    if (!dir.isEmpty() && QDir(dir).exists())
        return dir;
    return QString();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Real files kept in the project (licences in their folder's LICENSES.md).
inline QString projectCorpusDir()
{
    return sourceDir() + QStringLiteral("/tests/data/rtf-corpus");
}

// Every real file: those of the project, and those of the shared corpus when it is there.
inline QStringList corpusFiles()
{
    // The project keeps copies of the shared files it may redistribute, some under names of
    // its own: a file is taken once by its bytes, the project's copy first.
    QStringList files;
    QSet<QByteArray> seen;
    for (const QString &dir : {projectCorpusDir(), samplesDir()}) {
        if (dir.isEmpty())
            continue;
        for (const QString &name : QDir(dir).entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name)) {
            const QString path = dir + u'/' + name;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
            if (seen.contains(digest))
                continue;
            seen.insert(digest);
            files << path;
        }
    }
    return files;
}

// A paragraph's text as its file holds it: a symbol font's characters, shown as their Unicode
// equivalents, as the font's glyph numbers (U+F0xx), which LibreOffice keeps.
inline QString textAsKept(const QTextBlock &block)
{
    QString out;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat cf = it.fragment().charFormat();
        out += cf.boolProperty(rtf::symbolGlyphsProperty)
                   ? rtf::glyphNumbersOf(cf.fontFamilies().toStringList().value(0), it.fragment().text())
                   : it.fragment().text();
    }
    return out;
}

// One line per paragraph; a list item starts with its label ("•" or "1.") and a blank;
// pictures leave nothing.
inline QString textWithLabels(const QTextDocument &document)
{
    QString out;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        if (b != document.begin())
            out += u'\n';
        if (QTextList *list = b.textList()) {
            const auto style = list->format().style();
            const bool bullet = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                                style == QTextListFormat::ListSquare;
            out += (bullet ? QStringLiteral("\u2022") : rtf::listItemText(b)) + u' ';
        }
        out += textAsKept(b);
    }
    out.replace(QChar::LineSeparator, u'\n');
    out.remove(QChar::ObjectReplacementCharacter); // a picture has no text
    return out;
}

// The visible characters of a document with their bold, italic and underline. Blanks are
// left out: HTML folds them, so only the characters themselves can be lined up.
struct StyledChar {
    char16_t c;
    bool bold, italic, underline;
    bool operator==(const StyledChar &) const = default;
};

inline std::vector<StyledChar> styledChars(const QTextDocument &document)
{
    std::vector<StyledChar> out;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            const bool underline = cf.hasProperty(QTextFormat::TextUnderlineStyle)
                                       ? cf.underlineStyle() != QTextCharFormat::NoUnderline
                                       : cf.fontUnderline();
            const StyledChar style{0, cf.fontWeight() >= QFont::DemiBold, cf.fontItalic(), underline};
            const QString text = cf.boolProperty(rtf::symbolGlyphsProperty)
                                     ? rtf::glyphNumbersOf(cf.fontFamilies().toStringList().value(0), f.text())
                                     : f.text();
            for (const QChar c : text) {
                if (c.isSpace() || c == QChar::ObjectReplacementCharacter) // pictures are not read
                    continue;
                StyledChar sc = style;
                sc.c = c.unicode();
                out.push_back(sc);
            }
        }
    }
    return out;
}

// A document from LibreOffice's HTML. Qt underlines every <a href> of its own accord, so
// the links' tags go (the underline LibreOffice wrote itself stays).
inline void setLibreOfficeHtml(QTextDocument &document, const QByteArray &html)
{
    static const QRegularExpression anchor(QStringLiteral("</?a\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    document.setHtml(QString::fromUtf8(html).remove(anchor));
}

// Where two styled texts first differ, for a readable failure.
inline std::string styleDifference(const std::vector<StyledChar> &ours, const std::vector<StyledChar> &theirs)
{
    const size_t n = std::min(ours.size(), theirs.size());
    for (size_t i = 0; i < n; ++i) {
        if (ours[i] == theirs[i])
            continue;
        QString context;
        for (size_t k = i; k < std::min(n, i + 20); ++k)
            context += QChar(ours[k].c);
        auto flags = [](const StyledChar &s) {
            return std::string(s.bold ? "b" : "-") + (s.italic ? "i" : "-") + (s.underline ? "u" : "-");
        };
        return "at visible character " + std::to_string(i) + " (\"" + context.toStdString() + "\"): ours " +
               flags(ours[i]) + " '" + QString(QChar(ours[i].c)).toStdString() + "', theirs " + flags(theirs[i]) +
               " '" + QString(QChar(theirs[i].c)).toStdString() + "'";
    }
    if (ours.size() != theirs.size())
        return "lengths differ: " + std::to_string(ours.size()) + " vs " + std::to_string(theirs.size());
    return std::string();
}

// LibreOffice's text export made comparable with ours. What is known to differ:
// - LibreOffice starts with a byte order mark and indents list items with blanks;
// - it writes each table cell on a line of its own, we separate cells by tabs: tabs count
//   as line ends on both sides;
// - it writes empty lines for page, section and row ends where we have none, so blank lines
//   do not count, nor do blanks at the ends of lines.
inline QString comparable(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(u'\t', u'\n');
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            lines << t;
    }
    return lines.join(u'\n');
}

} // namespace rtftest
