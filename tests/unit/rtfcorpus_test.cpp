// The reader against the real-world corpus: for every file, the text we read equals the text
// LibreOffice extracts (tests/data/rtf-expected, made by make-expected.sh), and on the
// rich-edit files bold, italic and underline agree with LibreOffice's HTML.
#include "rtftestsupport.h"

#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace rtftest;


// The reference texts sit beside the sources: one .txt for each corpus file and one .html for each
// rich-edit file, named by the file's complete base name.
QString expectedDir()
{
    return sourceDir() + QStringLiteral("/tests/data/rtf-expected");
}

// Where LibreOffice itself gets the text wrong, its text is mended before the comparison:
// what it writes is replaced by what the file holds, with the reason.
struct LibreOfficeFault {
    // The corpus file's base name, without extension, that the correction applies to.
    const char *file;
    const char *libreOfficeWrites;
    const char *fileHolds;
    const char *why;
};
// A file may have several entries; each one is applied, in table order, to that file's reference
// text only.
const LibreOfficeFault libreOfficeFaults[] = {
    {"cocoa-invalid-unicode-unpaired-surrogates-uc0", "hi ?here", "hi \uFFFD here",
     "it writes '?' for a lone surrogate and drops the blank after it"},
    {"cocoa-invalid-unicode-unpaired-surrogates-uc0", "lo ? here", "lo \uFFFD here",
     "it writes '?' for a lone surrogate"},
    {"cocoa-invalid-unicode-unpaired-surrogates-uc0", "pair ??here", "pair \uFFFD\uFFFD here",
     "it writes '?' for a reversed pair and drops the blank after it"},
    {"edge-font-cpg65001-utf8-bytes", "\u00E4\u00B8\u00AD\u00E5\u0153\u2039", "\u4E2D\u570B",
     "it ignores the font's \\cpg65001 and decodes the UTF-8 bytes as Windows-1252"},
    {"edge-legacy-pn-list-pard-inside-pntext", "A\nNumbered\nList\nA\nBulleted\nList",
     "1. A\n2. Numbered\n3. List\n\u2022 A\n\u2022 Bulleted\n\u2022 List",
     "its \\ls points at a list table the file lacks: LibreOffice drops the numbering, we keep the \\pn one"},
    {"edge-single-23k-line-raw-8bit-fontname", "\u2006 ", " ",
     "it puts a six-per-em space (U+2006) before each blank between these \\uN? characters"},
    {"edge-unicode-uc2-surrogates-unpaired", "?npaired", "\uFFFDunpaired",
     "it writes '?' for the lone surrogate, then skips the 'u' although the fallback '?' was already skipped"},
    {"malformed-fonttbl-unclosed-swallows-body", "Verdana;", "5% Auf Patronen\nVerdana;",
     "the body sits inside a font table that is never closed: LibreOffice drops it, we read it as text"},
    {"txtextcontrol-cb-strike-u", "[G][\u0393]", "[\u0393]",
     "it shows both halves of {\\upr{ANSI}{\\*\\ud{Unicode}}}; only the \\ud half is text"},
};

// Every occurrence of each matching entry is replaced, so a fault that repeats through a file is
// mended everywhere. A reference without the faulty text is returned unchanged.
QString mended(const QString &name, QString libreOffice)
{
    for (const auto &f : libreOfficeFaults)
        if (name == QLatin1String(f.file))
            libreOffice.replace(QString::fromUtf8(f.libreOfficeWrites), QString::fromUtf8(f.fileHolds));
    return libreOffice;
}

QString firstDifference(const QString &ours, const QString &theirs)
{
    const QStringList a = ours.split(u'\n'), b = theirs.split(u'\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = a.value(i), y = b.value(i);
        if (x != y)
            return QStringLiteral("line %1\n  ours:        %2\n  LibreOffice: %3").arg(i + 1).arg(x, y);
    }
    // Reached only when the texts match line for line.
    return QString();
}

TEST(RtfCorpus, TextEqualsLibreOfficeText)
{
    const QStringList files = corpusFiles();
    ASSERT_FALSE(files.isEmpty()) << "no RTF files in " << projectCorpusDir().toStdString();
    if (samplesDir().isEmpty())
        std::cout << "[ NOTE     ] the shared corpus (../shared/rtf-samples) is not here: only the project's files\n";
    int compared = 0;
    for (const QString &path : files) {
        const QString name = QFileInfo(path).completeBaseName();
        SCOPED_TRACE(name.toStdString());
        const QByteArray data = readFile(path);
        QTextDocument doc;
        const bool isRtf = rtf::readRtf(data, &doc);
        // Reading must refuse this file as RTF, and nothing else is checked for it.
        if (name == u"malformed-not-rtf-plain-text") { // the pane loads it as plain text
            EXPECT_FALSE(isRtf);
            continue;
        }
        ASSERT_TRUE(isRtf);
        // Both sides go through comparable, so the differences it normalises are not counted.
        const QString ours = comparable(textWithLabels(doc));
        if (name == u"malformed-missing-final-brace") { // LibreOffice refuses it and writes nothing
            EXPECT_EQ(ours, u"Hello world in {RTF}\u2026"_qs);
            continue;
        }
        const QByteArray expected = readFile(expectedDir() + QStringLiteral("/") + name + QStringLiteral(".txt"));
        // A missing reference is tolerated only for files outside the project corpus; for project
        // files the next assertion stops the test.
        if (expected.isEmpty() && !path.startsWith(projectCorpusDir())) {
            // GPL and LGPL files: their reference texts are made locally, never committed.
            std::cout << "[ NOTE     ] no reference text for " << name.toStdString()
                      << " (run tests/data/rtf-expected/make-expected.sh)\n";
            continue;
        }
        ASSERT_FALSE(expected.isEmpty()) << "no reference text; run tests/data/rtf-expected/make-expected.sh";
        // comparable runs before mended, so each fault table entry must match the reference as it
        // looks after normalising.
        const QString theirs = mended(name, comparable(QString::fromUtf8(expected)));
        // A plain boolean check, so a failure prints only the first differing line rather than
        // both whole texts.
        EXPECT_TRUE(ours == theirs) << firstDifference(ours, theirs).toStdString();
        ++compared;
    }
    // A floor on the number of files actually compared, so the test cannot pass while the loop
    // skips most of them.
    EXPECT_GE(compared, 55);
}

bool writtenByRichEdit(const QString &name)
{
    // Files whose names have one of these prefixes are the only ones whose styles the next test
    // compares.
    return name.startsWith(u"msftedit41-") || name.startsWith(u"richedit") || name.startsWith(u"wordpad-");
}

TEST(RtfCorpus, RichEditBoldItalicUnderlineAgreeWithLibreOfficeHtml)
{
    int compared = 0;
    for (const QString &path : corpusFiles()) {
        const QString name = QFileInfo(path).completeBaseName();
        if (!writtenByRichEdit(name))
            continue;
        SCOPED_TRACE(name.toStdString());
        const QByteArray html = readFile(expectedDir() + QStringLiteral("/") + name + QStringLiteral(".html"));
        if (html.isEmpty() && !path.startsWith(projectCorpusDir()))
            continue; // GPL and LGPL files: no committed reference
        ASSERT_FALSE(html.isEmpty());
        QTextDocument ours, theirs;
        ASSERT_TRUE(rtf::readRtf(readFile(path), &ours));
        // The reference HTML is loaded into a second document, so both sides are reduced to the
        // same sequence of styled characters.
        setLibreOfficeHtml(theirs, html);
        const auto a = styledChars(ours), b = styledChars(theirs);
        EXPECT_TRUE(a == b) << styleDifference(a, b);
        ++compared;
    }
    // The same kind of floor as above, for the style comparison.
    EXPECT_GE(compared, 20);
}

} // namespace
