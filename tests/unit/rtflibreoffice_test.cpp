// What our writer makes of every corpus file, read back by LibreOffice, holds the same text
// and the same bold, italic and underline as our document. Skips where LibreOffice is absent.
#include "rtftestsupport.h"

#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using namespace rtftest;


// Characters whose bold or underline LibreOffice reads differently from us, in the original
// files as well (its HTML of them shows the same): those flags are not compared there.
struct LibreOfficeMisreads {
    const char *file;
    bool (*character)(QChar);
    bool underlineToo;
    const char *why;
};
const LibreOfficeMisreads misreads[] = {
    {"outlook-fromhtml-hebrew-cp1255-rtlpar", [](QChar c) { return c.script() == QChar::Script_Hebrew || c.isPunct(); },
     true,
     "in right-to-left paragraphs Hebrew letters and the punctuation among them take LibreOffice's "
     "complex-script weight, which \\b does not set, and lose the underline in its HTML"},
    {"word2003-russian-cp1251-lists-fields", [](QChar c) { return c == QChar(0x201C); }, false,
     "an opening quote before Cyrillic text at a paragraph's start stays outside LibreOffice's bold run"},
};

void forgetMisreads(const QString &name, std::vector<StyledChar> &chars)
{
    for (const auto &m : misreads)
        if (name == QLatin1String(m.file))
            for (StyledChar &c : chars)
                if (m.character(QChar(c.c))) {
                    c.bold = false;
                    if (m.underlineToo)
                        c.underline = false;
                }
}

TEST(RtfLibreOffice, WriterOutputReadsBackInLibreOffice)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the writer's output is not checked against it";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString written = work.filePath(QStringLiteral("written"));
    QDir().mkpath(written);

    struct Note {
        QString name;
        QString text;
        std::vector<StyledChar> styled;
        bool keepsUnseen; // headers, footers, footnotes or comments kept but not shown
    };
    std::vector<Note> notes;
    QStringList inputs;
    for (const QString &path : corpusFiles()) {
        QTextDocument doc;
        if (!rtf::readRtf(readFile(path), &doc))
            continue; // not RTF: loaded as plain text, never written by us from RTF
        const QString name = QFileInfo(path).completeBaseName();
        QFile out(written + u'/' + name + QStringLiteral(".rtf"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(rtf::writeRtf(doc));
        out.close();
        inputs << out.fileName();
        bool unseen = false;
        for (QTextBlock b = doc.begin(); b.isValid() && !unseen; b = b.next())
            for (auto it = b.begin(); !it.atEnd() && !unseen; ++it)
                unseen = it.fragment().charFormat().hasProperty(rtf::keptLookProperty);
        notes.push_back({name, comparable(textWithLabels(doc)), styledChars(doc), unseen});
    }
    ASSERT_FALSE(notes.empty());
    const QString profile = work.filePath(QStringLiteral("profile"));
    ASSERT_TRUE(convertWithLibreOffice(soffice, profile, u"txt:Text (encoded):UTF8"_qs, work.filePath(u"txt"_qs), inputs));
    ASSERT_TRUE(convertWithLibreOffice(soffice, profile, u"html:HTML (StarWriter)"_qs, work.filePath(u"html"_qs), inputs));

    for (const Note &note : notes) {
        SCOPED_TRACE(note.name.toStdString());
        const QByteArray txt = readFile(work.filePath(u"txt/"_qs + note.name + QStringLiteral(".txt")));
        const QByteArray html = readFile(work.filePath(u"html/"_qs + note.name + QStringLiteral(".html")));
        ASSERT_FALSE(html.isEmpty()) << "LibreOffice did not read our file";
        EXPECT_EQ(comparable(QString::fromUtf8(txt)).toStdString(), note.text.toStdString());
        // LibreOffice's HTML shows the headers and notes the pane keeps unseen: such files are
        // compared with LibreOffice's reading of the original instead (rtfrichkeep_test).
        if (note.keepsUnseen)
            continue;
        QTextDocument theirs;
        setLibreOfficeHtml(theirs, html);
        auto styled = styledChars(theirs);
        auto ours = note.styled;
        forgetMisreads(note.name, ours);
        forgetMisreads(note.name, styled);
        EXPECT_TRUE(styled == ours) << styleDifference(ours, styled);
    }
}

} // namespace
