// A full disk for the other files the program writes: a recycled copy, a backup and an
// export. The test process limits the size of the files it may write (as a full disk does,
// the real write fails with "File too large"), then lifts the limit and tries again.
#include "app/mainform.h"
#include "richtext/richedit.h"
#include "settings/settingsstore.h"
#include "storage/datapaths.h"
#include "support/modalscript.h"
#include "support/testhome.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Files written while it lives may not grow past `bytes`.
class FileSizeLimit {
public:
    // Saves the current limit, then ignores SIGXFSZ so that a write past the limit fails with
    // EFBIG ("File too large") instead of ending the process; only the soft limit rlim_cur is
    // lowered, and the hard limit stays as saved.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the saved limits; SIGXFSZ stays ignored.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};

QString bigText()
{
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("line %1 of a long note that does not fit\n").arg(i);
    return text;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files);
}

} // namespace

class FullDiskTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestHome> home;
    std::unique_ptr<Tnotesform> form;

private slots:
    // The home is made before the form and, in cleanup, dropped after it, so the form never
    // outlives the folders it writes to.
    void init()
    {
        Settings = SettingsValues();
        home = std::make_unique<TestHome>();
        form = std::make_unique<Tnotesform>();
        form->notes1->setSelText(bigText());
        form->CurrentNote = 1;
        form->editorpopupPopup();
    }
    void cleanup()
    {
        form.reset();
        home.reset();
    }

    void recycledCopyFailsAndThePaneKeepsItsText()
    {
        const QString recycled = home->dataFolder() + QStringLiteral("recycled notes");
        {
            // The inner scope keeps the limit to the failing attempt; the retry below runs without
            // it.
            FileSizeLimit limit(8 * 1024);
            // Yes confirms clearing, then OK dismisses the error, whose text is checked for the
            // system's reason.
            ModalScript script({ModalScript::click("Yes"), ModalScript::click("OK")});
            form->clearrecycleClick();
            QTRY_VERIFY(script.finished());
            QVERIFY2(script.seen().last().contains("File too large"), qPrintable(script.seen().join(" | ")));
        }
        QVERIFY(form->notes1->Text().contains("line 1999"));
        // The failed write leaves the pane's text in place and no file in the recycled folder.
        QVERIFY(filesIn(recycled).isEmpty());
        ModalScript again({ModalScript::click("Yes")});
        form->clearrecycleClick();
        QTRY_VERIFY(again.finished());
        QVERIFY(!form->notes1->holdsText());
        QCOMPARE(filesIn(recycled).size(), 1);
    }

    void backupFailsWithTheSystemsReasonThenSucceeds()
    {
        const QString backups = home->dataFolder() + QStringLiteral("backup");
        {
            FileSizeLimit limit(8 * 1024);
            ModalScript script({ModalScript::click("OK")});
            form->backupitemClick();
            QTRY_VERIFY(script.finished());
            QVERIFY2(script.seen().last().contains("File too large"), qPrintable(script.seen().join(" | ")));
        }
        // The failed backup leaves no file of that name; the retry leaves two files in the backup
        // folder.
        QVERIFY(!filesIn(backups).join(' ').contains("quillory_sav1.rtf"));
        ModalScript again({ModalScript::click("OK")});
        form->backupitemClick();
        QTRY_VERIFY(again.finished());
        QVERIFY(again.seen().last().contains("Notes backed-up to:"));
        QCOMPARE(filesIn(backups).size(), 2);
        QVERIFY(form->notes1->Modified()); // a backup is no save
    }

    void exportFailsAndLeavesNoFileThenSucceeds()
    {
        const QString target = home->path() + QStringLiteral("/export.rtf");
        {
            FileSizeLimit limit(8 * 1024);
            ModalScript script({ModalScript::saveAs(target, QStringLiteral("RTF format (*.RTF)")),
                                ModalScript::click("OK")});
            form->savenoteClick();
            QTRY_VERIFY(script.finished());
            QVERIFY2(script.seen().last().contains("File too large"), qPrintable(script.seen().join(" | ")));
        }
        // A failed export leaves no partial file, and the pane stays modified.
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(form->notes1->Modified());
        ModalScript again({ModalScript::saveAs(target, QStringLiteral("RTF format (*.RTF)"))});
        form->savenoteClick();
        QTRY_VERIFY(again.finished());
        // The retry writes the whole note, past the size that failed before.
        QVERIFY(QFileInfo(target).size() > 8 * 1024);
    }
};

QTEST_MAIN(FullDiskTest)
#include "tst_fulldisk.moc"
