// The main window's construction, proportions, autosave and closing, on the offscreen platform.
#include "app/mainform.h"
#include "richtext/richedit.h"
#include "settings/options.h"
#include "settings/settingsstore.h"
#include "storage/datapaths.h"
#include "storage/notestore.h"
#include "support/testhome.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTextCursor>
#include <QTextTable>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {

// Root reads and renames whatever it likes: where the test runs as root, the scope runs as
// "nobody" (effective ids only, so the test gets root back), with the test's home handed over.
class AsOrdinaryUser {
public:
    explicit AsOrdinaryUser(const QString &home)
    {
        if (geteuid() != 0)
            return;
        const passwd *nobody = getpwnam("nobody");
        if (!nobody)
            return;
        QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        bool handedOver = ::chown(QFile::encodeName(home).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
        while (it.hasNext())
            handedOver =
                ::lchown(QFile::encodeName(it.next()).constData(), nobody->pw_uid, nobody->pw_gid) == 0 && handedOver;
        m_switched = handedOver && setegid(nobody->pw_gid) == 0 && seteuid(nobody->pw_uid) == 0;
    }
    ~AsOrdinaryUser()
    {
        if (m_switched && (seteuid(0) != 0 || setegid(0) != 0))
            qFatal("could not return to root");
    }
    // Whether permissions now stop this process (an ordinary user, or root turned into one).
    bool ordinary() const { return geteuid() != 0; }

private:
    bool m_switched = false;
};

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Settings = SettingsValues(); }

    void firstRunLayout()
    {
        TestHome home;
        Tnotesform form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Quillory"));
        QVERIFY(!form.notes1->holdsText());
        QVERIFY(!form.notes2->holdsText());
        QCOMPARE(form.noteStore->quietTimer().interval(), 5000);
        QCOMPARE(form.autobackuptimer->interval(), 3600000);
        QVERIFY(!form.replaceitem->isVisible());
        QCOMPARE(datapaths::NotePrefix, home.dataFolder() + "quillory_sav");
        QVERIFY(QFileInfo(home.dataFolder() + "recycled notes").isDir());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.notes1->height(), qRound(form.height() * 0.45));
        QCOMPARE(form.focusWidget(), form.notes1);
        QCOMPARE(form.notes1->SelStart(), 0);
    }

    void menusHaveEveryItemInOrder()
    {
        TestHome home;
        Tnotesform form;
        QStringList tray;
        for (QAction *a : form.taskpopupmenu->actions())
            tray << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(tray, QStringList({"Open \"Quillory\"", "-", "Settings", "-", "About this program", "-", "Close"}));
        QStringList editor;
        for (QAction *a : form.editorpopup->actions())
            editor << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(editor,
                 QStringList({"Undo", "-", "Insert", "-", "Save note as . .  .", "-", "Clear this note",
                              "Clear this note (recycle)", "-", "Send email", "Open URL", "-", "&Find", "&Replace",
                              "-", "Cut", "Delete (recycle)", "Copy", "Paste", "Paste as plain text", "-",
                              "Select All",
                              "Save selection as . . .", "-", "Font", "Use default font", "-", "Spelling", "Settings",
                              "Create backup of notes", "-", "Help with this program", "About this program", "-",
                              "Close"}));
        const QList<QPair<QAction *, QKeySequence>> shortcuts = {
            {form.dateitem, QKeySequence("Ctrl+D")}, {form.timeitem, QKeySequence("Ctrl+T")},
            {form.finditem, QKeySequence("Ctrl+F")}, {form.replaceitem, QKeySequence("Ctrl+R")},
            {form.Cut1, QKeySequence("Ctrl+X")},     {form.Copy1, QKeySequence("Ctrl+C")},
            {form.Paste1, QKeySequence("Ctrl+V")},   {form.SelectAll1, QKeySequence("Ctrl+A")}};
        for (const auto &[action, keys] : shortcuts)
            QCOMPARE(action->shortcut(), keys);
    }

    void dividerRoundsHalvesToEven_data()
    {
        QTest::addColumn<double>("divider");
        QTest::addColumn<int>("clientHeight");
        QTest::addColumn<int>("upper");
        QTest::newRow("half rounds to even") << 0.5 << 153 << 76;
        QTest::newRow("default") << 0.45 << 400 << 180;
        QTest::newRow("0.3 of 500") << 0.3 << 500 << 150;
    }
    void dividerRoundsHalvesToEven()
    {
        QFETCH(double, divider);
        QFETCH(int, clientHeight);
        QFETCH(int, upper);
        TestHome home;
        Tnotesform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Settings.Divider = divider;
        form.resize(form.width(), clientHeight);
        QTRY_COMPARE(form.height(), clientHeight);
        form.FormResize();
        QCOMPARE(form.notes1->height(), upper);
    }

    void draggingTheSplitterSetsTheDivider()
    {
        TestHome home;
        Tnotesform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(form.width(), 400);
        QTRY_COMPARE(form.height(), 400);
        form.Splitter1->setSizes({120, 400 - 120 - 6});
        form.Splitter1Moved();
        QCOMPARE(Settings.Divider, 0.3);
        form.resize(form.width(), 500);
        QTRY_COMPARE(form.height(), 500);
        QCOMPARE(form.notes1->height(), 150);
    }

    void autosaveWritesOnlyModifiedPanesAfterFiveQuietSeconds()
    {
        TestHome home;
        writeFile(home.notePath(1), "{\\rtf1\\ansi\\deff0 kept}");
        Tnotesform form;
        QVERIFY(!form.notes1->Modified()); // loading is no change
        QVERIFY(!form.noteStore->quietTimer().isActive());
        const QDateTime before = QFileInfo(home.notePath(1)).lastModified();
        form.notes2->setSelText("typed");
        QVERIFY(form.noteStore->quietTimer().isActive());
        form.savefile();
        QVERIFY(!form.noteStore->quietTimer().isActive());
        QVERIFY(QFileInfo::exists(home.notePath(2)));
        QVERIFY(!form.notes2->Modified());
        QCOMPARE(QFileInfo(home.notePath(1)).lastModified(), before);
    }

    void typingWithoutAPauseIsSavedAtTheLatestAfterTheLongestWait()
    {
        TestHome home;
        Tnotesform form;
        // the 5 s periods shortened: a quiet period that never comes, a longest wait of 300 ms
        form.noteStore->quietTimer().setInterval(400);
        form.noteStore->latestTimer().setInterval(300);
        QElapsedTimer typing;
        typing.start();
        while (typing.elapsed() < 1000 && !QFileInfo::exists(home.notePath(1))) {
            form.notes1->setSelText("x");
            QTest::qWait(50);
        }
        QVERIFY2(QFileInfo::exists(home.notePath(1)), "nothing saved while typing went on");
    }

    void formattingOnlyChangeCountsAsAChange()
    {
        TestHome home;
        Tnotesform form;
        form.notes1->setSelText("word");
        form.notes1->setModified(false);
        form.noteStore->quietTimer().stop();
        form.notes1->SelectAll();
        form.notes1->setSelStyle(fontstyle::Bold);
        QVERIFY(form.notes1->Modified());
        QVERIFY(form.noteStore->quietTimer().isActive());
    }

    void failedSaveKeepsThePaneModifiedAndTheWindowOpen()
    {
        TestHome home;
        Tnotesform form;
        form.notes1->setSelText("precious");
        // a folder where the note file should be: the save must fail
        QDir().mkpath(home.notePath(1));
        answerNextModal([](QWidget *dialog) { dialog->close(); });
        QVERIFY(!form.oktoquit());
        QVERIFY(form.notes1->Modified());
        QDir().rmdir(home.notePath(1));
        QVERIFY(form.oktoquit());
        QVERIFY(QFileInfo(home.notePath(1)).isFile());
    }

    void unreadableNoteIsKeptAsideNotOverwritten_data()
    {
        QTest::addColumn<bool>("canMoveAside");
        QTest::newRow("moved aside") << true;
        QTest::newRow("cannot be moved aside") << false;
    }
    void unreadableNoteIsKeptAsideNotOverwritten()
    {
        QFETCH(bool, canMoveAside);
        TestHome home;
        writeFile(home.notePath(1), "{\\rtf1 secret}");
        writeFile(home.notePath(2), "{\\rtf1 lower}");
        QVERIFY(QFile::setPermissions(home.notePath(1), QFileDevice::Permissions()));
        const QString folder = QDir::cleanPath(home.dataFolder());
        const auto writable = QFileInfo(folder).permissions();
        if (!canMoveAside) // a folder that takes no renames at start
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        {
            AsOrdinaryUser user(home.path());
            if (!user.ordinary())
                QSKIP("running as root without a \"nobody\" account to turn into");
            QString told;
            const auto remember = [&told](QWidget *dialog) {
                told = qobject_cast<QMessageBox *>(dialog)->text();
                dialog->close();
            };
            answerNextModal(remember);
            Tnotesform form;
            QTRY_VERIFY(!told.isEmpty()); // once the window is up
            QVERIFY2(told.contains(canMoveAside ? "It was kept as" : "It will not be overwritten"), qPrintable(told));
            QVERIFY(form.notes2->Text().contains("lower"));
            QVERIFY(QFile::setPermissions(folder, writable));
            form.notes1->setSelText("new text");
            told.clear();
            if (canMoveAside) {
                QVERIFY(form.oktoquit());
                QVERIFY(readFile(home.notePath(1)).contains("new text"));
            } else {
                answerNextModal(remember);
                QVERIFY(!form.oktoquit()); // the note has nowhere to go without destroying the file
                QTRY_VERIFY(!told.isEmpty());
                QVERIFY2(told.contains("could not be read at start and is kept as it is"), qPrintable(told));
                QVERIFY(form.notes1->Modified());
            }
        }
        const QStringList aside = QDir(home.dataFolder()).entryList({"quillory_sav1.rtf.unreadable-*"});
        QCOMPARE(aside.size(), canMoveAside ? 1 : 0);
        const QString secret = canMoveAside ? home.dataFolder() + aside.value(0) : home.notePath(1);
        QVERIFY(QFile::setPermissions(secret, QFileDevice::ReadOwner));
        QCOMPARE(readFile(secret), QByteArray("{\\rtf1 secret}"));
    }

    void aFolderWhereANoteShouldBeIsKeptAndTheOtherNoteStillLoads()
    {
        TestHome home;
        QDir().mkpath(home.notePath(1));
        writeFile(home.notePath(1) + "/inside.txt", "user data");
        writeFile(home.notePath(2), "{\\rtf1\\ansi\\deff0 lower note}");
        bool told = false;
        answerNextModal([&told](QWidget *dialog) {
            told = true;
            dialog->close();
        });
        Tnotesform form;
        QTRY_VERIFY(told); // once the window is up
        QVERIFY(form.notes2->Text().contains("lower note"));
        const QStringList aside = QDir(home.dataFolder()).entryList({"quillory_sav1.rtf.unreadable-*"}, QDir::Dirs);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(home.dataFolder() + aside.first() + "/inside.txt"), QByteArray("user data"));
        form.notes1->setSelText("fresh start");
        QVERIFY(form.oktoquit());
        QVERIFY(readFile(home.notePath(1)).contains("fresh start"));
    }

    void anotherProgramsVersionIsKeptWhenThePaneHasUnsavedChanges()
    {
        TestHome home;
        writeFile(home.notePath(1), "{\\rtf1\\ansi\\deff0 original}");
        Tnotesform form;
        form.notes1->setSelText("mine ");
        // a sync tool replaces the file meanwhile
        QTest::qWait(20);
        writeFile(home.notePath(1) + ".tmp", "{\\rtf1\\ansi\\deff0 theirs, longer}");
        QFile::remove(home.notePath(1));
        QFile::rename(home.notePath(1) + ".tmp", home.notePath(1));
        answerNextModal([](QWidget *dialog) { dialog->close(); });
        form.savefile();
        QVERIFY(!form.saveFailed());
        QVERIFY(readFile(home.notePath(1)).contains("mine"));
        const QDir recycled(home.dataFolder() + "recycled notes");
        const QStringList kept = recycled.entryList(QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(readFile(recycled.filePath(kept.first())).contains("theirs"));
    }

    void aPaneWithoutUnsavedChangesShowsAnotherProgramsVersion()
    {
        TestHome home;
        writeFile(home.notePath(2), "{\\rtf1\\ansi\\deff0 before}");
        Tnotesform form;
        QVERIFY(form.notes2->Text().contains("before"));
        QString told;
        answerNextModal([&told](QWidget *dialog) {
            told = qobject_cast<QMessageBox *>(dialog)->text();
            dialog->close();
        });
        QTest::qWait(20);
        writeFile(home.notePath(2), "{\\rtf1\\ansi\\deff0 after the sync, longer}");
        QTRY_VERIFY(form.notes2->Text().contains("after the sync"));
        QVERIFY(!form.notes2->Modified());
        // What the pane showed is kept, and the user told where.
        const QDir recycled(home.dataFolder() + "recycled notes");
        const QStringList kept = recycled.entryList(QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(readFile(recycled.filePath(kept.first())).contains("before"));
        QTRY_VERIFY(told.contains(recycled.filePath(kept.first())));
    }

    void aNoteWithWhatThePaneCannotShowIsKeptBeforeItIsFirstSavedOver_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QString>("told");
        // what the note cannot keep: groups where no text goes, such as a field's instruction
        QTest::newRow("object in a field instruction")
            << QByteArray("{\\rtf1 photo {\\field{\\*\\fldinst {\\object{\\*\\objdata 01}}}{\\fldrslt here}}}")
            << QString("(embedded objects)");
        QTest::newRow("table and comment in a field instruction")
            << QByteArray("{\\rtf1 \\trowd\\cellx900 a\\cell\\row {\\field{\\*\\fldinst {\\*\\annotation why}}{\\fldrslt text}}}")
            << QString("(comments)");
        // floating pictures and comments in the text are kept in the note itself
        QTest::newRow("floating picture and comment")
            << QByteArray("{\\rtf1 photo {\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 89}}}}}here "
                          "{\\*\\annotation why}text}")
            << QString();
        // the pane keeps pictures and tables itself
        QTest::newRow("picture and table") << QByteArray("{\\rtf1 photo {\\pict\\pngblip\\picw1\\pich1 "
                                                         "89504e47}here\\par\\trowd\\cellx900\\intbl a\\cell\\row}")
                                           << QString();
        QTest::newRow("plain") << QByteArray("{\\rtf1 just \\b text\\b0}") << QString();
    }

    void aNoteWithWhatThePaneCannotShowIsKeptBeforeItIsFirstSavedOver()
    {
        QFETCH(QByteArray, note);
        QFETCH(QString, told);
        TestHome home;
        writeFile(home.notePath(1), note);
        Tnotesform form;
        const QDir recycled(home.dataFolder() + "recycled notes");
        QString message;
        for (int save = 0; save < 2; ++save) {
            form.notes1->setSelText("typed ");
            answerNextModal(
                [&message](QWidget *dialog) {
                    message = qobject_cast<QMessageBox *>(dialog)->text();
                    dialog->close();
                },
                300);
            form.savefile();
            QVERIFY(!form.saveFailed());
            QTest::qWait(350); // an answer nobody needed runs out before the next one
        }
        QVERIFY(readFile(home.notePath(1)).contains("typed typed"));
        const QStringList kept = recycled.entryList(QDir::Files);
        if (told.isEmpty()) {
            QVERIFY(kept.isEmpty());
            QVERIFY(message.isEmpty());
            return;
        }
        QCOMPARE(kept.size(), 1); // once, before the first save over it
        QCOMPARE(readFile(recycled.filePath(kept.first())), note);
        QVERIFY2(message.contains(recycled.filePath(kept.first()) + " " + told), qPrintable(message));
    }

    void aNoteThatCannotBeKeptIsNotSavedOver()
    {
        TestHome home;
        const QByteArray note("{\\rtf1 text{\\field{\\*\\fldinst {\\footnote a note}}{\\fldrslt x}} here}");
        writeFile(home.notePath(1), note);
        Tnotesform form;
        // no copy can be made: a file where the recycled-notes folder should be
        QVERIFY(QDir(home.dataFolder() + "recycled notes").removeRecursively());
        writeFile(home.dataFolder() + "recycled notes", "a file where the folder should be");
        form.notes1->setSelText("typed ");
        QString message;
        answerNextModal([&message](QWidget *dialog) {
            message = qobject_cast<QMessageBox *>(dialog)->text();
            dialog->close();
        });
        form.savefile();
        QVERIFY(form.saveFailed());
        QVERIFY2(message.contains("holds footnotes that this program cannot show"), qPrintable(message));
        QCOMPARE(readFile(home.notePath(1)), note);
        QVERIFY(form.notes1->Modified());
    }

    void aRemovedDataFolderIsMadeAgainOnSave()
    {
        TestHome home;
        Tnotesform form;
        form.notes1->setSelText("still here");
        QVERIFY(QDir(home.dataFolder()).removeRecursively());
        form.savefile();
        QVERIFY(!form.saveFailed());
        QVERIFY(readFile(home.notePath(1)).contains("still here"));
    }

    void aDataFolderReplacedByAFileIsLeftAloneAndTheTextWaits()
    {
        TestHome home;
        Tnotesform form;
        form.notes1->setSelText("still here");
        const QString folder = QDir::cleanPath(home.dataFolder());
        QVERIFY(QDir(folder).removeRecursively());
        writeFile(folder, "another program's file");

        QString told;
        answerNextModal([&told](QWidget *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                told = box->text();
            dialog->close();
        });
        form.savefile();
        QVERIFY(form.saveFailed());
        QTRY_VERIFY(!told.isEmpty());
        QVERIFY2(told.startsWith("Cannot save the note to " + home.notePath(1)), qPrintable(told));
        QVERIFY2(told.endsWith(QString::fromLocal8Bit(strerror(ENOTDIR))), qPrintable(told));
        QVERIFY(form.notes1->Modified());
        QCOMPARE(readFile(folder), QByteArray("another program's file"));

        // Once the file is gone the folder is made again and the next save lands.
        QVERIFY(QFile::remove(folder));
        form.savefile();
        QVERIFY(!form.saveFailed());
        QVERIFY(readFile(home.notePath(1)).contains("still here"));
        QVERIFY(!form.notes1->Modified());
    }
    void aTableWiderThanThePaneCanBeScrolledTo_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("word wrap") << true;
        QTest::newRow("no word wrap") << false;
    }

    void aTableWiderThanThePaneCanBeScrolledTo()
    {
        // A table keeps its column widths (pasted ones are fitted to the pane as it was then):
        // a window made narrower than it scrolls sideways, or its last cells are out of reach.
        QFETCH(bool, wrap);
        TestHome home;
        Tnotesform form;
        form.resize(700, 500);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Settings.WordWrap = wrap;
        form.SetWordwrap();
        TRichEdit *pane = form.notes1;
        QTextTableFormat format;
        format.setColumnWidthConstraints(QList<QTextLength>(3, QTextLength(QTextLength::FixedLength, 200)));
        QTextTable *table = QTextCursor(pane->document()).insertTable(1, 3, format);
        table->cellAt(0, 2).firstCursorPosition().insertText(QStringLiteral("last"));
        const auto lastCellEnd = [&] { return pane->cursorRect(table->cellAt(0, 2).lastCursorPosition()).right(); };
        // The window may still take its first place and size: narrowed until it stays so.
        QTRY_VERIFY([&] {
            form.resize(250, 500);
            QApplication::processEvents();
            return form.width() == 250 && lastCellEnd() > pane->viewport()->width();
        }());
        QScrollBar *sideways = pane->horizontalScrollBar();
        QVERIFY(sideways->isVisible());
        sideways->setValue(sideways->maximum());
        QVERIFY(lastCellEnd() <= pane->viewport()->width());
    }

    void factoryDefaultsLeaveTheNotesToBeSaved()
    {
        TestHome home;
        Tnotesform form;
        form.notes1->setSelText("typed just before");
        answerNextModal([](QWidget *dialog) {
            auto *options = qobject_cast<Toptionsform *>(dialog);
            QVERIFY(options);
            options->defaultsbutton->click();
            options->okbutton->click();
        });
        form.settingsclick();
        QVERIFY(form.notes1->Modified());
        QVERIFY(!form.notes2->Modified()); // the untouched note stays untouched
        QVERIFY(form.Timer->isActive());
        QVERIFY(form.oktoquit());
        QVERIFY(readFile(home.notePath(1)).contains("typed just before"));
    }

    void closingAfterAFailedSaveWasUndoneGoesAhead()
    {
        TestHome home;
        writeFile(home.notePath(1), "{\\rtf1\\ansi saved}");
        Tnotesform form;
        form.notes1->moveCursor(QTextCursor::End);
        form.notes1->setSelText(" more");
        QVERIFY(QFile::remove(home.notePath(1)));
        QDir().mkpath(home.notePath(1)); // a folder where the note file should be
        answerNextModal([](QWidget *dialog) { dialog->close(); });
        QVERIFY(!form.oktoquit());
        while (form.notes1->Modified() && form.notes1->CanUndo())
            form.notes1->Undo();
        QVERIFY(!form.notes1->Modified()); // back at the text last loaded
        QVERIFY(form.oktoquit());          // nothing is left unsaved: close at once, without a word
    }

    void pastingACopiedFileInsertsItsPath()
    {
        TestHome home;
        Tnotesform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QString copied = home.path() + "/report <b>1.txt";
        writeFile(copied, "the file's text");
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(copied)});
        QGuiApplication::clipboard()->setMimeData(mime);
        QSignalSpy dropped(form.notes2, &TRichEdit::filesDropped);
        form.notes1MouseUp(form.notes2);
        form.editorpopupPopup();
        form.Paste1Click();
        QCOMPARE(form.notes2->Text(), copied);
        QCOMPARE(dropped.count(), 0); // no question which note to replace
        QVERIFY(form.notes1->Text().isEmpty());
    }

    void aKeyboardMenuLeavesTheCurrentNote()
    {
        TestHome home;
        Tnotesform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.notes1MouseUp(form.notes1); // the last click was in the upper note
        form.notes2->setFocus();
        // The Menu key and Shift+F10 both come as a keyboard context menu.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, form.notes2->cursorRect().center());
        QApplication::sendEvent(form.notes2, &event);
        QTRY_VERIFY(form.editorpopup->isVisible());
        QCOMPARE(form.CurrentNote, 1);
        QCOMPARE(form.CurrentPane, form.notes1);
        form.editorpopup->close();
    }
};

QTEST_MAIN(MainFormTest)
#include "tst_mainform.moc"
