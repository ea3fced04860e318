/*
 * Tests the export helpers on their own. These cover turning a pipe-separated filter string into
 * Qt name filters, choosing the format from the filter number, adding a default extension,
 * encoding a selection or a whole note, and writing the bytes to a file. The file-writing test
 * checks that an old, longer file is replaced and that failures fill the error text used by
 * failureText.
 */
#include "editing/export.h"
#include "qtprinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace exporting;

TEST(Export, SaveFilterBecomesQtNameFilters)
{
    // Each description is paired with its pattern: "*.txt;*.log" becomes "(*.txt *.log)" after its
    // description.
    EXPECT_EQ(qtNameFilters(SaveFilter), QStringList({"RTF format (*.RTF)", "TXT format (*.TXT)"}));
    // A description without its pattern gets it; several patterns are separated by blanks.
    EXPECT_EQ(qtNameFilters(QStringLiteral("Text files|*.txt;*.log|All|*")),
              QStringList({"Text files (*.txt *.log)", "All (*)"}));
}

TEST(Export, FilterNumberAloneChoosesTheFormat)
{
    // Only filter 1 means RTF, and every other number, including 0 and 3, falls back to text.
    EXPECT_EQ(formatForFilter(1), Format::Rtf);
    EXPECT_EQ(formatForFilter(2), Format::Text);
    EXPECT_EQ(formatForFilter(0), Format::Text);
    EXPECT_EQ(formatForFilter(3), Format::Text);
}

// The extension is added in upper case to match the chosen filter, and only when the whole path
// has no dot. A dot in a folder name, a leading dot, or a trailing dot all leave the path as
// typed.
TEST(Export, ExtensionOnlyWhenThePathHasNoDotAnywhere)
{
    const struct {
        const char *path;
        int filter;
        const char *expected;
    } cases[] = {
        {"/home/ann/letter", 1, "/home/ann/letter.RTF"},
        {"/home/ann/letter", 2, "/home/ann/letter.TXT"},
        {"/home/ann/letter.rtf", 2, "/home/ann/letter.rtf"}, // TXT content, name as typed
        {"/home/ann/letter.txt", 1, "/home/ann/letter.txt"},
        {"/home/ann.smith/letter", 1, "/home/ann.smith/letter"}, // a dot in the folder is enough
        {"/home/ann/.hidden", 2, "/home/ann/.hidden"},
        {"/home/ann/letter.", 1, "/home/ann/letter."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withDefaultExtension(QString::fromUtf8(c.path), c.filter), QString::fromUtf8(c.expected)) << c.path;
}

TEST(Export, SelectionTextHasPlatformLineEndsNoMarkNoFinalBreak)
{
    // The cases below expect LF line ends because lineEnd() is asserted to be "\n" here.
    EXPECT_EQ(lineEnd(), QStringLiteral("\n"));
    const struct {
        QString selText;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("one\ntwo\nthree"), "one\ntwo\nthree"},
        {QStringLiteral("caf\u00e9 \u20ac"), "caf\xC3\xA9 \xE2\x82\xAC"},
        {QStringLiteral("\n\ngap"), "\n\ngap"},
        {QStringLiteral("a\tb\nc\td"), "a\tb\nc\td"},
        // The document's own marks never reach the file.
        {QStringLiteral("\ufdd0a\tb\ufdd1 pic\ufffc line\u2028break\u2029next"), "a\tb pic line\nbreak\nnext"},
        {QString(), QByteArray()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(selectionTextBytes(c.selText), c.bytes) << c.selText.toStdString();
}

TEST(Export, NoteTextKeepsAMarkedUnicodeEncodingElseUtf8)
{
    const QString text = QStringLiteral("\u00e9\n\u20ac");
    EXPECT_EQ(noteTextBytes(text, TextEncoding::Utf8), QByteArray("\xC3\xA9\n\xE2\x82\xAC"));
    // A file read as Windows-1252 is written back as UTF-8: nothing typed since can be lost.
    EXPECT_EQ(noteTextBytes(text + QStringLiteral("\u4e2d"), TextEncoding::Windows1252),
              QByteArray("\xC3\xA9\n\xE2\x82\xAC\xE4\xB8\xAD"));
    // Only marked Unicode encodings keep their byte-order mark: EF BB BF for UTF-8, FF FE for
    // UTF-16LE and FE FF for UTF-16BE.
    EXPECT_EQ(noteTextBytes(text, TextEncoding::Utf8Bom), QByteArray("\xEF\xBB\xBF\xC3\xA9\n\xE2\x82\xAC"));
    EXPECT_EQ(noteTextBytes(text, TextEncoding::Utf16LE), QByteArray("\xFF\xFE\xE9\0\n\0\xAC\x20", 8));
    EXPECT_EQ(noteTextBytes(text, TextEncoding::Utf16BE), QByteArray("\xFE\xFF\0\xE9\0\n\x20\xAC", 8));
    // Every document mark is dropped, and U+2028 becomes a line end, giving "x\ny".
    EXPECT_EQ(noteTextBytes(QStringLiteral("\ufdd0x\ufffc\u2028y\ufdd1"), TextEncoding::Utf8), QByteArray("x\ny"));
}

TEST(Export, WritesOverAnOldFileAndReportsFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old and longer");
    }
    QString error;
    ASSERT_TRUE(writeExport(path, "new", &error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new"));
    // Two paths that cannot be written: a file in a missing folder, and the folder itself. Each
    // must return false with a non-empty error.
    for (const QString &bad : {dir.filePath(QStringLiteral("no such folder/x.txt")), dir.path()}) {
        error.clear();
        EXPECT_FALSE(writeExport(bad, "x", &error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(failureText(bad, error).contains(error));
    }
}
