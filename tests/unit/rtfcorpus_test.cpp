// The reader against the real-world corpus: for every file, the text we read equals the text
// LibreOffice extracts (tests/data/rtf-expected, made by make-expected.sh), and on the
// rich-edit files bold, italic and underline agree with LibreOffice's HTML.
#include "rtftestsupport.h"

#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace {

using namespace rtftest;

// What is known to differ between LibreOffice's text export and our document, made equal:
// - LibreOffice starts with a byte order mark and indents list items with blanks;
// - it writes each table cell on a line of its own, we separate cells by tabs: tabs count
//   as line ends on both sides;
// - it writes empty lines for page, section and row ends where we have none, so blank lines
//   do not count, nor do blanks at the ends of lines.
QString comparable(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(u'\t', u'\n');
    text.replace(u"\r\n"_qs, u"\n"_qs);
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            lines << t;
    }
    return lines.join(u'\n');
}

QString expectedDir()
{
    return sourceDir() + QStringLiteral("/tests/data/rtf-expected");
}

// Files where LibreOffice itself gets the text wrong; our reader is checked against the
// text the file really holds instead.
struct KnownLibreOfficeFault {
    const char *file;
    const char *why;
    const char *ourText; // comparable() form of what we read
};
const KnownLibreOfficeFault libreOfficeFaults[] = {
    {"malformed-fonttbl-unclosed-swallows-body",
     "LibreOffice shows the font name that follows the body and drops the body itself",
     "5% Auf Patronen\nVerdana;"},
    {"malformed-missing-final-brace", "LibreOffice refuses the truncated file and writes nothing", nullptr},
    {"malformed-not-rtf-plain-text", "not RTF: the pane loads it as plain text, LibreOffice's RTF filter gives nothing",
     nullptr},
};

const KnownLibreOfficeFault *knownFault(const QString &name)
{
    for (const auto &f : libreOfficeFaults)
        if (name == QLatin1String(f.file))
            return &f;
    return nullptr;
}

QString firstDifference(const QString &ours, const QString &theirs)
{
    const QStringList a = ours.split(u'\n'), b = theirs.split(u'\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = a.value(i), y = b.value(i);
        if (x != y)
            return QStringLiteral("line %1\n  ours:        %2\n  LibreOffice: %3").arg(i + 1).arg(x, y);
    }
    return QString();
}

TEST(RtfCorpus, TextEqualsLibreOfficeText)
{
    const QStringList files = corpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "the RTF corpus (../shared/rtf-samples) is not in this checkout";
    int compared = 0;
    for (const QString &path : files) {
        const QString name = QFileInfo(path).completeBaseName();
        SCOPED_TRACE(name.toStdString());
        const QByteArray data = readFile(path);
        QTextDocument doc;
        const bool isRtf = rtf::readRtf(data, &doc);
        const KnownLibreOfficeFault *fault = knownFault(name);
        if (name == u"malformed-not-rtf-plain-text") {
            EXPECT_FALSE(isRtf);
            continue;
        }
        ASSERT_TRUE(isRtf);
        const QString ours = comparable(textWithLabels(doc));
        if (fault) {
            if (fault->ourText)
                EXPECT_EQ(ours.toStdString(), std::string(fault->ourText)) << fault->why;
            else
                EXPECT_FALSE(ours.isEmpty()) << fault->why;
            continue;
        }
        const QByteArray expected = readFile(expectedDir() + QStringLiteral("/") + name + QStringLiteral(".txt"));
        ASSERT_FALSE(expected.isEmpty()) << "no reference text; run tests/data/rtf-expected/make-expected.sh";
        const QString theirs = comparable(QString::fromUtf8(expected));
        EXPECT_TRUE(ours == theirs) << firstDifference(ours, theirs).toStdString();
        ++compared;
    }
    EXPECT_GT(compared, 60);
}

} // namespace
