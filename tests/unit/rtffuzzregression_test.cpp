// Replays what the fuzzer found (tests/fuzz/regressions/rtfreader) and its seeds through the
// reader and the writer, as the fuzz target does: nothing may crash, and whatever was read
// must be written as RTF that reads back to the same text.
#include "rtftestsupport.h"

#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using namespace rtftest;

QStringList regressionInputs()
{
    const QDir dir(sourceDir() + QStringLiteral("/tests/fuzz/regressions/rtfreader"));
    QStringList files;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (name != u".keep")
            files << dir.filePath(name);
    return files;
}

void replay(const QString &path)
{
    SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    if (!rtf::readRtf(readFile(path), &doc))
        return;
    QTextDocument again;
    ASSERT_TRUE(rtf::readRtf(rtf::writeRtf(doc), &again));
    EXPECT_EQ(again.toPlainText().toStdU16String(), doc.toPlainText().toStdU16String());
}

TEST(RtfFuzzRegressions, FoundInputsAndSeedsLoadAndRoundTrip)
{
    const QStringList inputs = regressionInputs() + corpusFiles();
    ASSERT_FALSE(inputs.isEmpty());
    for (const QString &path : inputs)
        replay(path);
}

} // namespace
