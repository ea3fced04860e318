// Every Word and LibreOffice document of the shared "rich" folder, read into a note, a word
// typed at its end and saved, keeps its pictures, objects, footnotes, comments, headers and
// footers; LibreOffice reads the saved file with the original's text and as many pictures,
// tables and cells. Each file that falls short is named with what it lost.
#include "rtftestsupport.h"

#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

namespace {

using namespace rtftest;

const QString typed = QStringLiteral("Quillorytyped");

QStringList richFiles()
{
    const QString samples = samplesDir();
    if (samples.isEmpty())
        return {};
    QDir dir(samples + QStringLiteral("/rich"));
    QStringList files;
    for (const QString &name : dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

// The end of the group opened at `open` (just after its closing brace), honouring escapes and
// \binN data.
qsizetype groupEnd(const QByteArray &s, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') {
            if (s.mid(i + 1, 3) == "bin") {
                qsizetype j = i + 4;
                qsizetype n = 0;
                while (j < s.size() && s[j] >= '0' && s[j] <= '9')
                    n = n * 10 + (s[j++] - '0');
                if (j < s.size() && s[j] == ' ')
                    ++j;
                i = j + n - 1;
            } else {
                ++i;
            }
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i + 1;
        }
    }
    return s.size();
}

// The groups of the file that open with one of the words (after an optional "\*").
QList<QByteArray> groups(const QByteArray &s, const QRegularExpression &opening)
{
    QList<QByteArray> found;
    auto it = opening.globalMatch(QString::fromLatin1(s));
    qsizetype after = 0;
    while (it.hasNext()) {
        const qsizetype open = it.next().capturedStart();
        if (open < after)
            continue; // inside a group already found
        after = groupEnd(s, open);
        found << s.mid(open, after - open);
    }
    return found;
}

QByteArray squeezed(QByteArray s)
{
    return s.replace("\r", "").replace("\n", "");
}

// The data of each picture LibreOffice shows: every \pict outside the alternatives Word writes
// for older readers (\nonshppict), hex digits only.
QList<QByteArray> pictureData(const QByteArray &s)
{
    QList<QByteArray> data;
    static const QRegularExpression pict(QStringLiteral("\\{\\s*\\\\pict[^a-z]"));
    for (QByteArray group : groups(s, pict)) {
        const qsizetype at = s.indexOf(group);
        const qsizetype alt = s.lastIndexOf("\\nonshppict", at);
        if (alt >= 0 && groupEnd(s, s.lastIndexOf('{', alt)) > at)
            continue;
        // the data: the hex digits (line breaks among them) before the closing brace
        qsizetype i = group.size() - 1;
        while (i > 0 && group[i] == '}')
            --i;
        const qsizetype last = i;
        while (i > 0 && (std::isxdigit(static_cast<unsigned char>(group[i])) || group[i] == '\r' || group[i] == '\n'))
            --i;
        const QByteArray hex = squeezed(group.mid(i + 1, last - i));
        if (hex.size() > 16)
            data << hex;
    }
    return data;
}

QString counts(const QByteArray &html)
{
    const QString h = QString::fromUtf8(html).toLower();
    return QStringLiteral("img=%1 table=%2 td=%3")
        .arg(h.count(QStringLiteral("<img")))
        .arg(h.count(QStringLiteral("<table")))
        .arg(h.count(QStringLiteral("<td")));
}

struct Saved {
    QString name;
    QByteArray original, written;
};

std::vector<Saved> saveAll(const QString &outDir)
{
    std::vector<Saved> saved;
    for (const QString &path : richFiles()) {
        Saved s{QFileInfo(path).completeBaseName(), readFile(path), {}};
        QTextDocument doc;
        if (!rtf::readRtf(s.original, &doc))
            continue;
        QTextCursor end(&doc);
        end.movePosition(QTextCursor::End);
        end.insertText(u' ' + typed);
        s.written = rtf::writeRtf(doc);
        if (!outDir.isEmpty()) {
            QFile out(outDir + u'/' + s.name + QStringLiteral(".rtf"));
            out.open(QIODevice::WriteOnly);
            out.write(s.written);
        }
        saved.push_back(std::move(s));
    }
    return saved;
}

TEST(RtfRichKeep, SavedNoteKeepsPicturesObjectsNotesHeadersAndFooters)
{
    const std::vector<Saved> saved = saveAll(QString());
    if (saved.empty())
        GTEST_SKIP() << "the shared samples (rich/) are not on this machine";
    static const QRegularExpression kept(
        QStringLiteral("\\{\\s*(\\\\\\*\\s*)?\\\\(object|footnote|annotation|header[lrf]?|footer[lrf]?)[^a-z]"));
    QStringList shortfalls;
    int groupsChecked = 0, picturesChecked = 0;
    for (const Saved &s : saved) {
        const QByteArray written = squeezed(s.written);
        int lostGroups = 0, lostPictures = 0;
        QStringList what;
        for (const QByteArray &group : groups(s.original, kept))
            if (++groupsChecked, !written.contains(squeezed(group))) {
                ++lostGroups;
                what << QString::fromLatin1(group.left(24));
            }
        for (const QByteArray &data : pictureData(s.original))
            if (++picturesChecked, !written.contains(data))
                ++lostPictures;
        if (lostGroups || lostPictures)
            shortfalls << QStringLiteral("%1: %2 groups lost (%3), %4 pictures lost")
                              .arg(s.name)
                              .arg(lostGroups)
                              .arg(what.join(QStringLiteral(", ")))
                              .arg(lostPictures);
    }
    EXPECT_TRUE(shortfalls.isEmpty()) << shortfalls.join(u'\n').toStdString();
    // The folder holds dozens of each: a check that found none would prove nothing.
    EXPECT_GT(groupsChecked, 30);
    EXPECT_GT(picturesChecked, 60);
}

// What LibreOffice still reads differently from the saved note, and why. Each of these names
// something the note does not keep yet; once it does, the file leaves this table.
const std::pair<const char *, const char *> knownShortfalls[] = {
    {"phprtflite-phprtflite-footnotes",
     "the document's note numbering (\\ftnnar, \\aftnnrlc) is a page setting the note does not keep"},
    {"phprtflite-phprtflite-images",
     "a first-page header (\\headerf) shows only with \\titlepg, a page setting the note does not keep"},
    {"ckeditor-ck4plo-multi_feature_document-lo6-chrome", "list levels below the first are written as the first"},
};

const char *knownShortfall(const QString &name)
{
    for (const auto &[file, why] : knownShortfalls)
        if (name == QLatin1String(file))
            return why;
    return nullptr;
}

TEST(RtfRichKeep, LibreOfficeReadsTheSavedNoteAsTheOriginal)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the saved notes are not checked against it";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString written = work.filePath(QStringLiteral("written"));
    QDir().mkpath(written);
    const std::vector<Saved> saved = saveAll(written);
    if (saved.empty())
        GTEST_SKIP() << "the shared samples (rich/) are not on this machine";
    QStringList inputs;
    for (const Saved &s : saved)
        inputs << written + u'/' + s.name + QStringLiteral(".rtf");
    const QString profile = work.filePath(QStringLiteral("profile"));
    ASSERT_TRUE(convertWithLibreOffice(soffice, profile, u"txt:Text (encoded):UTF8"_qs, work.filePath(u"txt"_qs), inputs));
    ASSERT_TRUE(convertWithLibreOffice(soffice, profile, u"html:HTML (StarWriter)"_qs, work.filePath(u"html"_qs), inputs));
    const QString expected = samplesDir() + QStringLiteral("/rich/expected-lo/");
    QStringList shortfalls, fixed;
    for (const Saved &s : saved) {
        QStringList found;
        const QString theirText =
            comparable(QString::fromUtf8(readFile(work.filePath(u"txt/"_qs + s.name + u".txt"_qs))));
        const QString want = comparable(QString::fromUtf8(readFile(expected + s.name + u".txt"_qs)));
        QString got = theirText;
        if (got.endsWith(typed))
            got = got.chopped(typed.size()).trimmed();
        else
            found << s.name + QStringLiteral(": the typed word is not at the end");
        if (comparable(got) != want)
            found << s.name + QStringLiteral(": text differs");
        const QString theirCounts = counts(readFile(work.filePath(u"html/"_qs + s.name + u".html"_qs)));
        const QString wantCounts = QString::fromUtf8(readFile(expected + s.name + u".html.summary"_qs)).trimmed();
        if (theirCounts != wantCounts)
            found << s.name + QStringLiteral(": %1, the original %2").arg(theirCounts, wantCounts);
        if (const char *why = knownShortfall(s.name)) {
            if (found.isEmpty())
                fixed << s.name;
            else
                std::printf("known shortfall, %s: %s\n", qPrintable(found.join(QStringLiteral("; "))), why);
        } else {
            shortfalls << found;
        }
    }
    EXPECT_TRUE(shortfalls.isEmpty()) << shortfalls.join(u'\n').toStdString();
    EXPECT_TRUE(fixed.isEmpty()) << "now read as the original, leave the table of shortfalls: "
                                 << fixed.join(QStringLiteral(", ")).toStdString();
}

} // namespace
