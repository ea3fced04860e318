/*
 * Checks how conflict copies left by sync engines are recognised and moved out of the data folder.
 * A table of file names drives a parameterised test that calls parseName and compares the engine,
 * note number, time and origin it reports. A second test checks which names count as a sync
 * engine's temporary files. Two file-system tests fill a temporary data folder and run
 * recycleConflictCopies with the note prefix and a recycled-notes path. They then check what
 * moved, what stayed, the text describe builds from the moves, and the error list when a move
 * fails.
 */
#include "qtprinters.h"
#include "storage/conflictcopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using conflictcopies::ConflictName;

namespace {

// One expected parse. When conflict is false the test stops after checking that nothing was
// parsed, so the other fields are left empty.
struct NameCase {
    const char *fileName;
    bool conflict;
    ConflictName::Engine engine;
    // The number after the prefix, e.g. 1 for quillory_sav1 and 2 for quillory_sav2.
    int note;
    // The time as parseName is expected to give it: the Syncthing stamp 20261214-130501 becomes
    // "2026-12-14 13:05:01", while Dropbox names carry only a date.
    const char *when;
    const char *from;
};

// Some names use the curly apostrophe U+2019, written as UTF-8 here and read with fromUtf8. The
// Dropbox suffix " (1)" must not become part of the date. A note number without a note (sav3) and
// a Nextcloud marker without a date are both expected to be rejected.
const NameCase nameCases[] = {
    {"quillory_sav1.sync-conflict-20261214-130501-ABCDEF7.rtf", true, ConflictName::Engine::Syncthing, 1,
     "2026-12-14 13:05:01", "ABCDEF7"},
    // a conflict of a conflict copy: the first marker names the note's version
    {"quillory_sav2.sync-conflict-20261214-130501-ABCDEF7.sync-conflict-20261215-080000-ZZZZZZZ.rtf", true,
     ConflictName::Engine::Syncthing, 2, "2026-12-14 13:05:01", "ABCDEF7"},
    {"quillory_sav2 (conflicted copy 2026-12-14 130501).rtf", true, ConflictName::Engine::Nextcloud, 2,
     "2026-12-14 13:05:01", ""},
    {"quillory_sav1 (conflicted copy anna 2026-12-14 130501).rtf", true, ConflictName::Engine::Nextcloud, 1,
     "2026-12-14 13:05:01", "anna"},
    {"quillory_sav1 (Anna's conflicted copy 2026-12-14).rtf", true, ConflictName::Engine::Dropbox, 1, "2026-12-14",
     "Anna"},
    {"quillory_sav2 (Anna’s MacBook’s conflicted copy 2026-12-14 (1)).rtf", true, ConflictName::Engine::Dropbox, 2,
     "2026-12-14", "Anna’s MacBook"},
    // the notes themselves, other notes, other files, and sync engines' files in transfer
    {"quillory_sav1.rtf", false, {}, 0, "", ""},
    {"quillory_sav3.sync-conflict-20261214-130501-ABCDEF7.rtf", false, {}, 0, "", ""},
    {"quillory_sav1.sync-conflict-20261214-130501-ABCDEF7.rtf.tmp", false, {}, 0, "", ""},
    {".syncthing.quillory_sav1.sync-conflict-20261214-130501-ABCDEF7.rtf.tmp", false, {}, 0, "", ""},
    {"~syncthing~quillory_sav1.rtf.tmp", false, {}, 0, "", ""},
    {"other.sync-conflict-20261214-130501-ABCDEF7.rtf", false, {}, 0, "", ""},
    {"quillory_sav1 (conflicted copy).rtf", false, {}, 0, "", ""},
    {"quillory_sav1.rtf.sync-conflict-20261214-130501-ABCDEF7", false, {}, 0, "", ""},
};

// Makes gtest print a failing parameter as its file name instead of the struct's raw bytes.
void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.fileName;
}

class ConflictNames : public ::testing::TestWithParam<NameCase> {};

} // namespace

TEST_P(ConflictNames, TellWhichNoteAndWhence)
{
    const NameCase &c = GetParam();
    const auto name = conflictcopies::parseName(QString::fromUtf8(c.fileName));
    // ASSERT ends the test before name is dereferenced when presence differs. For a name that is
    // not a conflict, the test ends once absence is confirmed.
    ASSERT_EQ(name.has_value(), c.conflict);
    if (!c.conflict)
        return;
    EXPECT_EQ(name->engine, c.engine);
    EXPECT_EQ(name->note, c.note);
    EXPECT_EQ(name->when, QString::fromUtf8(c.when));
    EXPECT_EQ(name->from, QString::fromUtf8(c.from));
}

// Named by the file name; the index keeps names apart that differ only in punctuation.
INSTANTIATE_TEST_SUITE_P(Patterns, ConflictNames, ::testing::ValuesIn(nameCases),
                         [](const ::testing::TestParamInfo<NameCase> &info) {
                             return TestCaseName(info.param.fileName) + '_' + std::to_string(info.index);
                         });

// Syncthing's two prefixes and the dot-prefixed forms count as temporary. A plain ".tmp" ending
// ("x.tmp") and a finished conflict copy do not.
TEST(ConflictCopies, SyncTemporaryFiles)
{
    for (const char *name : {".syncthing.quillory_sav1.rtf.tmp", "~syncthing~quillory_sav1.rtf.tmp",
                             ".quillory_sav1.rtf.~4f2a9c", ".~quillory_sav1.rtf"})
        EXPECT_TRUE(conflictcopies::isSyncTemporary(QString::fromUtf8(name))) << name;
    for (const char *name : {"quillory_sav1.rtf", "quillory_sav1.sync-conflict-20261214-130501-ABCDEF7.rtf", "x.tmp"})
        EXPECT_FALSE(conflictcopies::isSyncTemporary(QString::fromUtf8(name))) << name;
}

namespace {
// ASSERT_TRUE in a void helper returns only from the helper, not from the test. A failed open
// therefore leaves the file missing, and later reads show it as "<missing>".
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
QByteArray readFile(const QString &path)
{
    QFile file(path);
    // Returns a marker instead of empty bytes, so a missing file fails the comparisons visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

TEST(ConflictCopies, AreMovedIntoRecycledNotesUnderTheirNames)
{
    QTemporaryDir data;
    const QDir dir(data.path());
    const QString recycled = dir.filePath(QStringLiteral("recycled notes"));
    const QString syncthing = QStringLiteral("quillory_sav1.sync-conflict-20261214-130501-ABCDEF7.rtf");
    const QString dropbox = QStringLiteral("quillory_sav2 (Anna's conflicted copy 2026-12-14).rtf");
    writeFile(dir.filePath(QStringLiteral("quillory_sav1.rtf")), "{\\rtf1 mine}");
    writeFile(dir.filePath(syncthing), "{\\rtf1 theirs}");
    writeFile(dir.filePath(dropbox), "{\\rtf1 lower theirs}");
    writeFile(dir.filePath(QStringLiteral(".syncthing.quillory_sav1.rtf.tmp")), "partial");
    // The recycled-notes folder does not exist yet; an earlier copy of the same name is there after it is made.
    QStringList errors;
    // The folder holds note 1, conflict copies of notes 1 and 2, and a Syncthing temporary file.
    // Only the two copies are expected to move, and the note and the temporary file stay.
    auto moved = conflictcopies::recycleConflictCopies(data.path(), QStringLiteral("quillory_sav"), recycled, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(readFile(QDir(recycled).filePath(syncthing)), "{\\rtf1 theirs}");
    EXPECT_EQ(readFile(QDir(recycled).filePath(dropbox)), "{\\rtf1 lower theirs}");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(syncthing)));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("quillory_sav1.rtf"))), "{\\rtf1 mine}");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral(".syncthing.quillory_sav1.rtf.tmp"))));
    const QString told = conflictcopies::describe(moved);
    // describe is expected to call note 1 the "upper note" and note 2 the "lower note", followed
    // by engine, origin and time in parentheses.
    EXPECT_TRUE(told.contains(QStringLiteral("upper note (Syncthing, ABCDEF7, 2026-12-14 13:05:01)"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("lower note (Dropbox, Anna, 2026-12-14)"))) << told.toStdString();

    // The same name arriving again does not overwrite the copy already kept.
    writeFile(dir.filePath(syncthing), "{\\rtf1 theirs again}");
    // On the second run only the re-created copy moves. Its name is already taken in the recycled
    // folder, so " (2)" goes before the extension, and the first kept copy keeps its old content.
    moved = conflictcopies::recycleConflictCopies(data.path(), QStringLiteral("quillory_sav"), recycled, &errors);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.first().to,
              QDir(recycled).filePath(QStringLiteral("quillory_sav1.sync-conflict-20261214-130501-ABCDEF7 (2).rtf")));
    EXPECT_EQ(readFile(moved.first().to), "{\\rtf1 theirs again}");
    EXPECT_EQ(readFile(QDir(recycled).filePath(syncthing)), "{\\rtf1 theirs}");
    // Nothing left to move: nothing to tell.
    EXPECT_TRUE(conflictcopies::recycleConflictCopies(data.path(), QStringLiteral("quillory_sav"), recycled, &errors)
                    .isEmpty());
}

TEST(ConflictCopies, ACopyThatCannotMoveIsReportedAndStays)
{
    QTemporaryDir data;
    const QDir dir(data.path());
    const QString name = QStringLiteral("quillory_sav2 (conflicted copy 2026-12-14 130501).rtf");
    writeFile(dir.filePath(name), "{\\rtf1 theirs}");
    // a file where the recycled-notes folder should be
    const QString recycled = dir.filePath(QStringLiteral("recycled notes"));
    // A plain file where the folder should be makes the move fail. The expected result is no
    // moves, exactly one error that names the copy, and the copy still in place with its content.
    writeFile(recycled, "not a folder");
    QStringList errors;
    EXPECT_TRUE(conflictcopies::recycleConflictCopies(data.path(), QStringLiteral("quillory_sav"), recycled, &errors)
                    .isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(name)) << errors.first().toStdString();
    EXPECT_EQ(readFile(dir.filePath(name)), "{\\rtf1 theirs}");
}
