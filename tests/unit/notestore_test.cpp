// The note files' life without a window: a pane stand-in, and timers run by a hand-driven clock.
#include "platform/atomicfile.h"
#include "qtprinters.h"
#include "storage/datapaths.h"
#include "storage/notepane.h"
#include "storage/notestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// A pane that holds the bytes it was given.
class FakePane : public NotePane {
public:
    QByteArray content;
    bool modified = false;
    std::function<void()> whileLoading; // another program's doing while the pane fills

    void type(const QByteArray &text)
    {
        content += text;
        modified = true;
    }
    bool isModified() const override { return modified; }
    void setModified(bool value) override { modified = value; }
    bool holdsText() const override { return !content.isEmpty(); }
    void loadContent(const QByteArray &bytes) override
    {
        content = bytes;
        modified = false;
        if (whileLoading)
            std::exchange(whileLoading, nullptr)();
    }
    unsigned droppedOnLoad() const override { return 0; }
    QByteArray rtf() const override { return content; }
    QString plainText() const override { return QString::fromUtf8(content); }
    int caret() const override { return 0; }
    void setCaret(int) override {}
};

// Time that moves only when the test says so; its timers run out as it passes them.
class FakeClock {
public:
    class Timer : public OneShotTimer {
    public:
        Timer(FakeClock &clock, int interval, std::function<void()> fire)
            : m_clock(clock)
            , m_interval(interval)
            , m_fire(std::move(fire))
        {
        }
        void start() override { m_due = m_clock.m_now + m_interval; }
        void stop() override { m_due = -1; }
        bool isActive() const override { return m_due >= 0; }
        int interval() const override { return m_interval; }
        void setInterval(int milliseconds) override { m_interval = milliseconds; }

    private:
        friend class FakeClock;
        FakeClock &m_clock;
        int m_interval;
        qint64 m_due = -1;
        std::function<void()> m_fire;
    };

    OneShotTimerFactory factory()
    {
        return [this](int interval, std::function<void()> fire) {
            auto timer = std::make_unique<Timer>(*this, interval, std::move(fire));
            m_timers.push_back(timer.get());
            return timer;
        };
    }

    // Moves time on by ms, firing every timer due on the way, in order.
    void advance(qint64 ms)
    {
        const qint64 target = m_now + ms;
        for (;;) {
            Timer *next = nullptr;
            for (Timer *timer : m_timers)
                if (timer->m_due >= 0 && timer->m_due <= target && (!next || timer->m_due < next->m_due))
                    next = timer;
            if (!next)
                break;
            m_now = next->m_due;
            next->m_due = -1;
            next->m_fire();
        }
        m_now = target;
    }

private:
    qint64 m_now = 0;
    std::vector<Timer *> m_timers; // owned by the store, which lives no longer than the clock
};

// A data folder of its own for each test, and a store on two stand-in panes.
class NoteStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeClock clock;
    FakePane upper, lower;
    std::unique_ptr<NoteStore> store;
    QStringList errors, messages;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        datapaths::NotePrefix = dir.filePath(QStringLiteral("quillory_sav"));
        datapaths::RecycledFolder = dir.filePath(QStringLiteral("recycled notes"));
        QDir().mkpath(datapaths::RecycledFolder);
        store = std::make_unique<NoteStore>(upper, lower, clock.factory());
        QObject::connect(store.get(), &NoteStore::errorToShow, [this](const QString &text) { errors << text; });
        QObject::connect(store.get(), &NoteStore::messageToShow,
                         [this](const QString &text, const QString &) { messages << text; });
    }

    QString notePath(int note) const { return datapaths::NoteFile(note); }
    static QByteArray read(const QString &path)
    {
        QByteArray bytes;
        readWholeFile(path, &bytes);
        return bytes;
    }
    static void write(const QString &path, const QByteArray &bytes) { ASSERT_TRUE(writeFileAtomically(path, bytes)); }
    QStringList recycled() const { return QDir(datapaths::RecycledFolder).entryList(QDir::Files, QDir::Name); }
};

} // namespace

TEST_F(NoteStoreTest, LoadFillsThePanesAndIsNoChange)
{
    write(notePath(2), "{\\rtf1 lower}");
    EXPECT_TRUE(store->load().isEmpty());
    EXPECT_EQ(upper.content, QByteArray());
    EXPECT_EQ(lower.content, QByteArray("{\\rtf1 lower}"));
    EXPECT_FALSE(lower.modified);
    EXPECT_FALSE(store->quietTimer().isActive());
}

TEST_F(NoteStoreTest, AFolderWhereANoteShouldBeIsKeptAsideAndTold)
{
    QDir().mkpath(notePath(1));
    const QStringList told = store->load();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("it is a folder"))) << told.first().toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("quillory_sav1.rtf.unreadable-*")}, QDir::Dirs).size(), 1);
    upper.type("fresh");
    EXPECT_TRUE(store->save());
    EXPECT_EQ(read(notePath(1)), QByteArray("fresh"));
}

TEST_F(NoteStoreTest, SavedFiveSecondsAfterAChangeAndAtTheLatestFiveSecondsAfterTheFirst)
{
    store->load();
    upper.type("a");
    store->contentChanged();
    clock.advance(3000);
    upper.type("b");
    store->contentChanged();
    clock.advance(1999); // 4999 ms after the first change: the longest wait is not over
    EXPECT_FALSE(QFileInfo::exists(notePath(1)));
    clock.advance(1); // 5 s after the first unsaved change
    EXPECT_EQ(read(notePath(1)), QByteArray("ab"));
    EXPECT_FALSE(upper.modified);
    EXPECT_FALSE(QFileInfo::exists(notePath(2))); // an unchanged pane is not written
    EXPECT_FALSE(store->quietTimer().isActive());

    upper.type("c");
    store->contentChanged();
    clock.advance(4999);
    EXPECT_EQ(read(notePath(1)), QByteArray("ab"));
    clock.advance(1);
    EXPECT_EQ(read(notePath(1)), QByteArray("abc"));
}

TEST_F(NoteStoreTest, TypingWithoutAPauseIsSavedEveryFiveSeconds)
{
    store->load();
    int saves = 0;
    QByteArray last;
    for (int second = 1; second <= 12; ++second) {
        upper.type("x");
        store->contentChanged();
        clock.advance(1000);
        const QByteArray now = read(notePath(1));
        if (now != last)
            ++saves;
        last = now;
    }
    EXPECT_EQ(saves, 2); // at 5 s and at 10 s, though the quiet period never came
}

TEST_F(NoteStoreTest, AFailedSaveKeepsThePaneModifiedAndIsTold)
{
    store->load();
    upper.type("precious");
    QDir().mkpath(notePath(1)); // a folder where the file should be
    EXPECT_FALSE(store->saveBeforeQuitting());
    EXPECT_TRUE(store->saveFailed());
    EXPECT_TRUE(upper.modified);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Cannot save the note to ") + notePath(1)))
        << errors.first().toStdString();
    QDir().rmdir(notePath(1));
    EXPECT_TRUE(store->saveBeforeQuitting());
    EXPECT_EQ(read(notePath(1)), QByteArray("precious"));
}

TEST_F(NoteStoreTest, ChangedElsewhereIsTakenOnlyOnceTheFileIsStill)
{
    write(notePath(2), "before");
    store->load();
    write(notePath(2), "being wri");
    store->noteFilesChanged();
    clock.advance(900);
    write(notePath(2), "being written still");
    clock.advance(100); // looked at after 1 s: it moved, so wait again
    EXPECT_EQ(lower.content, QByteArray("before"));
    clock.advance(1000);
    EXPECT_EQ(lower.content, QByteArray("being written still"));
    EXPECT_FALSE(lower.modified);
}

TEST_F(NoteStoreTest, AnotherProgramsVersionIsKeptAsideWhenThePaneHasUnsavedChanges)
{
    write(notePath(1), "original");
    store->load();
    upper.type(" mine");
    write(notePath(1), "theirs, longer");
    store->noteFilesChanged();
    clock.advance(1000);
    EXPECT_EQ(store->takeChangeFromElsewhere(1), NoteStore::ChangeOutcome::WaitsForSave);
    EXPECT_EQ(upper.content, QByteArray("original mine")); // unsaved changes are never replaced
    EXPECT_TRUE(store->save());
    EXPECT_EQ(read(notePath(1)), QByteArray("original mine"));
    const QStringList kept = recycled();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(read(QDir(datapaths::RecycledFolder).filePath(kept.first())), QByteArray("theirs, longer"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(kept.first())) << messages.first().toStdString();
}

// A large note takes a while to read and show; a version another program writes meanwhile is
// not taken for the one shown. Kept before the first save over it, at start as later.
TEST_F(NoteStoreTest, AVersionWrittenWhileTheNoteIsReadIsKeptBeforeTheFirstSave)
{
    write(notePath(1), "the version read");
    upper.whileLoading = [this] { write(notePath(1), "written while reading"); };
    store->load();
    EXPECT_TRUE(store->file(1).changedOnDisk());
    upper.type(" typed");
    ASSERT_TRUE(store->save());
    EXPECT_EQ(read(notePath(1)), QByteArray("the version read typed"));
    QStringList kept = recycled();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(read(QDir(datapaths::RecycledFolder).filePath(kept.first())), QByteArray("written while reading"));

    // the same while another program's change is taken
    write(notePath(1), "theirs");
    upper.whileLoading = [this] { write(notePath(1), "theirs, written again"); };
    EXPECT_EQ(store->takeChangeFromElsewhere(1), NoteStore::ChangeOutcome::ReloadedKept);
    EXPECT_EQ(upper.content, QByteArray("theirs"));
    EXPECT_TRUE(store->file(1).changedOnDisk());
}

TEST_F(NoteStoreTest, FollowingANewLocationKeepsItsNotesAndWritesBothPanesThere)
{
    write(notePath(1), "upper");
    write(notePath(2), "lower");
    store->load();
    QTemporaryDir other;
    datapaths::NotePrefix = other.filePath(QStringLiteral("quillory_sav"));
    datapaths::RecycledFolder = other.filePath(QStringLiteral("recycled notes"));
    write(notePath(2), "an earlier use");
    store->followNewLocation(true);
    EXPECT_EQ(QDir(other.path()).entryList({QStringLiteral("quillory_sav2 (kept *).rtf")}).size(), 1);
    ASSERT_EQ(messages.size(), 1);
    clock.advance(NoteStore::QuietMilliseconds);
    EXPECT_EQ(read(notePath(1)), QByteArray("upper"));
    EXPECT_EQ(read(notePath(2)), QByteArray("lower"));
}

// A note file that is a link into a synced folder stays a link: saves, and the copy kept of
// another program's version, act on the file it points to.
TEST_F(NoteStoreTest, ANoteFileThatIsALinkStaysOne)
{
    QTemporaryDir synced;
    const QString real = synced.filePath(QStringLiteral("quillory_sav1.rtf"));
    write(real, "shared");
    ASSERT_TRUE(QFile::link(real, notePath(1)));
    store->load();
    EXPECT_EQ(upper.content, QByteArray("shared"));
    upper.type(" mine");
    ASSERT_TRUE(store->save());
    EXPECT_TRUE(QFileInfo(notePath(1)).isSymLink());
    EXPECT_EQ(read(real), QByteArray("shared mine"));

    upper.type(" more");
    write(real, "theirs"); // the other computer's version arrives under unsaved changes
    store->noteFilesChanged();
    clock.advance(NoteStore::SettleMilliseconds);
    ASSERT_TRUE(store->save());
    EXPECT_TRUE(QFileInfo(notePath(1)).isSymLink());
    EXPECT_EQ(read(real), QByteArray("shared mine more"));
    const QStringList kept = recycled();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(read(QDir(datapaths::RecycledFolder).filePath(kept.first())), QByteArray("theirs"));
}

// Conflict copies beside the notes go into the recycled notes; those the other computer put
// there are told too; each once.
TEST_F(NoteStoreTest, ConflictCopiesAreRecycledAndToldOnce)
{
    const QString beside = dir.filePath(QStringLiteral("quillory_sav1.sync-conflict-20261214-130501-ABCDEF7.rtf"));
    write(QDir(datapaths::RecycledFolder).filePath(QStringLiteral("quillory_sav2 (conflicted copy 2026-12-13 080000).rtf")),
          "told before");
    write(beside, "left while closed");
    store->load();
    store->watch();
    store->conflictCopiesChanged();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("upper note (Syncthing, ABCDEF7, 2026-12-14 13:05:01)")))
        << messages.first().toStdString();
    EXPECT_FALSE(messages.first().contains(QStringLiteral("2026-12-13"))) << "a copy already there is no news";
    EXPECT_FALSE(QFileInfo::exists(beside));
    EXPECT_TRUE(recycled().contains(QFileInfo(beside).fileName()));

    // The other computer moved its conflict copy into the shared recycled notes.
    const QString arrived =
        QDir(datapaths::RecycledFolder).filePath(QStringLiteral("quillory_sav2 (Anna's conflicted copy 2026-12-14).rtf"));
    write(arrived, "from the other computer");
    store->conflictCopiesChanged();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.last().contains(QStringLiteral("lower note"))) << messages.last().toStdString();
    EXPECT_TRUE(messages.last().contains(QDir::toNativeSeparators(arrived))) << messages.last().toStdString();
    store->conflictCopiesChanged();
    store->noteFilesChanged();
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(NoteStoreTest, AfterAFailedSaveIsUndoneClosingGoesAhead)
{
    store->load();
    upper.type("x");
    QDir().mkpath(notePath(1));
    EXPECT_FALSE(store->saveBeforeQuitting());
    upper.modified = false; // the user undid back to the saved text
    EXPECT_TRUE(store->saveBeforeQuitting());
    EXPECT_FALSE(store->saveFailed());
}

TEST_F(NoteStoreTest, ADataFolderMadeAgainIsUserOnly)
{
    const QString parent = dir.filePath(QStringLiteral("Marrowby"));
    datapaths::NotePrefix = parent + QStringLiteral("/quillory/quillory_sav");
    datapaths::RecycledFolder = parent + QStringLiteral("/quillory/recycled notes");
    store->load();
    upper.type("still here");
    EXPECT_TRUE(store->save());
    ASSERT_TRUE(QDir(parent).removeRecursively()); // deleted under the running program
    upper.type(" and here");
    EXPECT_TRUE(store->save());
    EXPECT_EQ(read(notePath(1)), QByteArray("still here and here"));
    const auto userOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString &folder : {parent, parent + QStringLiteral("/quillory")}) {
        const QFileDevice::Permissions permissions =
            QFileInfo(folder).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        EXPECT_EQ(permissions, userOnly) << folder.toStdString();
    }
}

// Another program writes a note file while its pane has no unsaved changes.
struct ChangeCase {
    const char *name;
    QByteArray shown;  // what the pane shows
    QByteArray theirs; // what the other program writes
    NoteStore::ChangeOutcome outcome;
    QByteArray paneAfter;
    QByteArray fileAfterSave;   // the note file once the waits ran out
    QList<QByteArray> recycled; // the copies kept, by content
};

void PrintTo(const ChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChangedElsewhere : public NoteStoreTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedElsewhere, NothingShownIsLost)
{
    const ChangeCase &c = GetParam();
    write(notePath(1), c.shown);
    store->load();
    write(notePath(1), c.theirs);
    {
        // Later than anything this store wrote, even where the clock is coarse.
        QFile file(notePath(1));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(2), QFileDevice::FileModificationTime));
    }
    store->noteFilesChanged();
    NoteStore::ChangeOutcome outcome = NoteStore::ChangeOutcome::None;
    QObject::connect(store.get(), &NoteStore::changedElsewhere,
                     [&outcome](int note, NoteStore::ChangeOutcome o) { outcome = note == 1 ? o : outcome; });
    clock.advance(NoteStore::SettleMilliseconds);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(upper.content, c.paneAfter);
    clock.advance(NoteStore::QuietMilliseconds);
    EXPECT_EQ(read(notePath(1)), c.fileAfterSave);
    QList<QByteArray> kept;
    for (const QString &name : recycled())
        kept << read(QDir(datapaths::RecycledFolder).filePath(name));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, c.recycled);
    // Told once when something was kept, never otherwise.
    EXPECT_EQ(messages.size(), c.recycled.isEmpty() ? 0 : 1);
    if (!messages.isEmpty() && !recycled().isEmpty())
        EXPECT_TRUE(messages.first().contains(recycled().first())) << messages.first().toStdString();
}

using Outcome = NoteStore::ChangeOutcome;
INSTANTIATE_TEST_SUITE_P(
    NoteStore, ChangedElsewhere,
    ::testing::Values(
        ChangeCase{
            "NewTextReplacesThePaneWhichIsKept", "mine", "theirs", Outcome::ReloadedKept, "theirs", "theirs", {"mine"}},
        ChangeCase{"TheSameTextWrittenAgainKeepsNoCopy", "same", "same", Outcome::Reloaded, "same", "same", {}},
        // What another computer typed, synced in: every character shown is still there.
        ChangeCase{"TextOnlyAddedToKeepsNoCopy", "mine", "my line!", Outcome::Reloaded, "my line!", "my line!", {}},
        ChangeCase{"ACharacterTakenOutIsKept", "mine", "mne and more", Outcome::ReloadedKept, "mne and more",
                   "mne and more", {"mine"}},
        ChangeCase{"AnEmptyPaneJustTakesTheNewText", "", "theirs", Outcome::Reloaded, "theirs", "theirs", {}},
        ChangeCase{"AnEmptiedFileNeverWipesThePane", "mine", "", Outcome::PaneKept, "mine", "mine", {""}},
        ChangeCase{"AFileOfBlanksNeverWipesThePane", "mine", " \n", Outcome::PaneKept, "mine", "mine", {" \n"}}),
    [](const ::testing::TestParamInfo<ChangeCase> &info) { return std::string(info.param.name); });

// A conflict copy that cannot be moved into the recycled notes is told once, not after every
// save (each save changes the folder); once it can be moved, it is, and that is told.
TEST_F(NoteStoreTest, AConflictCopyThatCannotBeMovedIsToldOnce)
{
    const QString beside = dir.filePath(QStringLiteral("quillory_sav1.sync-conflict-20261214-130501-ABCDEF7.rtf"));
    write(beside, "theirs");
    ASSERT_TRUE(QDir(datapaths::RecycledFolder).removeRecursively());
    write(datapaths::RecycledFolder, "a file where the folder should be");
    store->load();
    store->watch();
    store->conflictCopiesChanged();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("could not be moved"))) << messages.first().toStdString();
    for (int i = 0; i < 3; ++i) {
        upper.type("x");
        ASSERT_TRUE(store->save());
        store->noteFilesChanged();
        store->conflictCopiesChanged(); // the folder's change and the file's
        store->conflictCopiesChanged();
    }
    EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(beside));

    ASSERT_TRUE(QFile::remove(datapaths::RecycledFolder));
    store->conflictCopiesChanged();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.last().contains(QStringLiteral("was kept as"))) << messages.last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(beside));
}
