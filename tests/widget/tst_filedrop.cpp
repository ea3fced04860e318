// Dropping a file onto the main window or a pane replaces a note, on the offscreen platform.
#include "app/mainform.h"
#include "editing/filedrop.h"
#include "richtext/richedit.h"
#include "richtext/rtf/rtfreader.h"
#include "settings/settingsstore.h"
#include "storage/datapaths.h"
#include "support/modalscript.h"
#include "support/testhome.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <memory>

namespace {

// Texts ModalScript reports for the two dialogs a drop can raise, as title, colon and text.
const QString whichNote = QStringLiteral("Quillory: Which note do you want to replace with the dropped file?");
const QString replaceQuestion = QStringLiteral("Verify: Are you sure you want replace the note with the dropped file?");
const QString cafeEuro = QStringLiteral("caf\u00e9 \u20ac");

// Drags the mime data over the widget and drops it there, as the desktop does.
void dropOn(QWidget *target, QMimeData *mime)
{
    // The centre of the widget, which has a size because init shows the form and waits for it.
    const QPoint point(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(point, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // The enter event has to be accepted, or a desktop drag would send no move or drop.
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(point, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(point), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // An accepted drop shows the widget took the files and not the text.
    QVERIFY(drop.isAccepted());
}

void dropFiles(QWidget *target, const QStringList &paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    dropOn(target, &mime);
}

QStringList recycledFiles()
{
    // Only files are listed, so "." and ".." do not count.
    return QDir(datapaths::RecycledFolder).entryList(QDir::Files);
}

QString recycledText(const QString &name)
{
    QTextDocument document;
    // Recycled notes are stored as RTF, so they are read back to plain text for the comparison.
    rtf::readRtf(readFile(datapaths::RecycledFolder + QLatin1Char('/') + name), &document);
    return document.toPlainText();
}

// The note file holds exactly what the pane shows, as RTF.
bool noteFileHoldsPane(const TestHome &home, int note, const TRichEdit *pane)
{
    // Returns false when the file is missing, before its content is compared.
    return QFileInfo::exists(home.notePath(note)) && readFile(home.notePath(note)) == pane->toRtf();
}

// Processes events until every scripted dialog has been answered and the command has ended.
void settle(ModalScript &script)
{
    // Waits until every scripted answer is used, failing after QTRY's timeout; the short wait
    // after it lets the command finish its work after the last dialog.
    QTRY_VERIFY(script.finished());
    QTest::qWait(50);
}

} // namespace

class FileDropTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestHome> home;
    std::unique_ptr<Tnotesform> form;
    // Holds the UTF-8 bytes of "café €", then a newline and "second line".
    QString sample; // a UTF-8 text file with "café €"

    // Gives both panes text and clears their flags, so any later save or change comes from the
    // drop.
    void fill()
    {
        form->notes1->setSelText(QStringLiteral("upper text"));
        form->notes2->setSelText(QStringLiteral("lower text"));
        form->notes1->setModified(false);
        form->notes2->setModified(false);
    }

private slots:
    void init()
    {
        Settings = SettingsValues();
        home = std::make_unique<TestHome>();
        form = std::make_unique<Tnotesform>();
        // The form is shown and exposed so its widgets have real sizes and receive the drag
        // events.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        sample = home->path() + QStringLiteral("/sample.txt");
        writeFile(sample, cafeEuro.toUtf8() + "\nsecond line");
    }
    void cleanup()
    {
        form.reset();
        home.reset();
    }

    void dropChoosesTheNoteAnywhereOnTheWindow_data()
    {
        QTest::addColumn<QString>("target"); // window, pane1 or pane2 (their viewports)
        QTest::addColumn<QString>("choice");
        // Number of the note that ends up replaced; 0 when the question is escaped or closed.
        QTest::addColumn<int>("replaced"); // 0: none
        QTest::newRow("window, Note 1") << "window"
                                        << "Note 1" << 1;
        QTest::newRow("upper pane, Note 2") << "pane1"
                                            << "Note 2" << 2;
        QTest::newRow("lower pane, Note 1") << "pane2"
                                            << "Note 1" << 1;
        QTest::newRow("window, Esc") << "window"
                                     << "escape" << 0;
        QTest::newRow("lower pane, close box") << "pane2"
                                               << "close" << 0;
    }
    void dropChoosesTheNoteAnywhereOnTheWindow()
    {
        QFETCH(QString, target);
        QFETCH(QString, choice);
        QFETCH(int, replaced);
        fill();
        // A pane's viewport is the widget a real drag reaches, not the pane itself.
        QWidget *widget = target == "window"  ? static_cast<QWidget *>(form.get())
                          : target == "pane1" ? form->notes1->viewport()
                                              : form->notes2->viewport();
        QList<ModalScript::Answer> answers;
        // The first answer goes to the which-note box: Escape, its close box, or a note's button.
        answers << (choice == "escape"  ? ModalScript::escape()
                    : choice == "close" ? ModalScript::closeBox()
                                        : ModalScript::click(choice));
        // A Yes to the replace question follows only in rows where a note is replaced.
        if (replaced)
            answers << ModalScript::click("Yes");
        ModalScript script(answers);
        // Only the first of several files counts.
        const QString other = home->path() + QStringLiteral("/other.txt");
        writeFile(other, "other file");
        // Three files are dropped, but only sample's content may show up.
        dropFiles(widget, {sample, other, other});
        settle(script);

        // Every row shows the which-note box, and the replace question follows only when a note
        // was chosen.
        QStringList expected{whichNote};
        if (replaced)
            expected << replaceQuestion;
        QCOMPARE(script.seen(), expected);
        const QString dropped = cafeEuro + QStringLiteral("\nsecond line");
        QCOMPARE(form->notes1->Text(), replaced == 1 ? dropped : QStringLiteral("upper text"));
        QCOMPARE(form->notes2->Text(), replaced == 2 ? dropped : QStringLiteral("lower text"));
        if (!replaced) {
            QVERIFY(recycledFiles().isEmpty());
            QVERIFY(!QFileInfo::exists(home->notePath(1)));
            QVERIFY(!QFileInfo::exists(home->notePath(2)));
            return;
        }
        // The note file holds the new content at once; the other note file is not written.
        QVERIFY(noteFileHoldsPane(*home, replaced, replaced == 1 ? form->notes1 : form->notes2));
        // 3 - replaced is the other note: 1 gives 2 and 2 gives 1.
        QVERIFY(!QFileInfo::exists(home->notePath(3 - replaced)));
        // The replaced note was saved at once, and the other was never touched after fill.
        QVERIFY(!form->notes1->Modified());
        QVERIFY(!form->notes2->Modified());
        const QStringList recycled = recycledFiles();
        // Exactly one recycled copy, holding the replaced pane's old text.
        QCOMPARE(recycled.size(), 1);
        QCOMPARE(recycledText(recycled.first()),
                 replaced == 1 ? QStringLiteral("upper text") : QStringLiteral("lower text"));
    }

    void answeringNoChangesNothing()
    {
        fill();
        ModalScript script({ModalScript::click("Note 2"), ModalScript::click("No")});
        // Hands the path list to the form directly, skipping the drag events.
        form->HandleDroppedFiles({sample});
        settle(script);
        QCOMPARE(script.seen(), QStringList({whichNote, replaceQuestion}));
        QCOMPARE(form->notes2->Text(), QStringLiteral("lower text"));
        QVERIFY(recycledFiles().isEmpty());
        QVERIFY(!QFileInfo::exists(home->notePath(2)));
    }

    void emptyNoteIsReplacedWithoutTheQuestionAndStillRecycled()
    {
        // Only the upper pane has text; the lower one is empty.
        form->notes1->setSelText(QStringLiteral("upper text"));
        // Only the which-note answer is scripted: an empty note gets no replace question.
        ModalScript script({ModalScript::click("Note 2")});
        dropFiles(form.get(), {sample});
        settle(script);
        QCOMPARE(script.seen(), QStringList({whichNote}));
        QVERIFY(form->notes2->Text().startsWith(cafeEuro));
        QCOMPARE(recycledFiles().size(), 1);
        // The recycled copy of an empty note is empty too.
        QCOMPARE(recycledText(recycledFiles().first()), QString());
        QVERIFY(noteFileHoldsPane(*home, 2, form->notes2));
    }

    void onlyLocalFilesAreTakenFromADrag_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QStringList>("taken");
        const QString a = QStringLiteral("/tmp/a note.txt");
        const QString b = QStringLiteral("/tmp/b.rtf");
        const QUrl web(QStringLiteral("https://example.org/c.txt"));
        QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)} << QStringList{a, b};
        QTest::newRow("a web address among them") << QList<QUrl>{web, QUrl::fromLocalFile(b)} << QStringList{b};
        QTest::newRow("only a web address") << QList<QUrl>{web} << QStringList{};
        QTest::newRow("text, no addresses") << QList<QUrl>{} << QStringList{};
    }
    void onlyLocalFilesAreTakenFromADrag()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QStringList, taken);
        QMimeData mime;
        // The text is set so that the mime data is not empty even in rows without URLs.
        mime.setText(QStringLiteral("dragged"));
        if (!urls.isEmpty())
            mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Starts ignored so that acceptance can only come from acceptLocalFiles.
        enter.ignore();
        // Only local files are returned, in drag order; web addresses are dropped from the list.
        QCOMPARE(filedrop::acceptLocalFiles(enter), taken);
        // The event is accepted exactly when at least one local file was taken.
        QCOMPARE(enter.isAccepted(), !taken.isEmpty());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QCOMPARE(filedrop::acceptLocalFiles(drop), taken);
        QCOMPARE(drop.isAccepted(), !taken.isEmpty());
    }

    // A drag with Shift held proposes a move, after which its source may delete the file: a
    // file is taken as a copy only, and a drag that can only move is refused.
    void aFileDraggedAsAMoveIsTakenAsACopy_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("canCopy");
        QTest::newRow("onto the window") << "window" << true;
        QTest::newRow("onto a pane") << "pane1" << true;
        QTest::newRow("onto a pane, a move only") << "pane1" << false;
    }
    void aFileDraggedAsAMoveIsTakenAsACopy()
    {
        QFETCH(QString, target);
        QFETCH(bool, canCopy);
        QWidget *widget = target == "window" ? static_cast<QWidget *>(form.get()) : form->notes1->viewport();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(sample)});
        const QPoint point(widget->width() / 2, widget->height() / 2);
        // With canCopy false the drag offers only a move, which must be refused.
        const Qt::DropActions actions = canCopy ? Qt::CopyAction | Qt::MoveAction : Qt::MoveAction;
        QDragEnterEvent enter(point, actions, &mime, Qt::LeftButton, Qt::ShiftModifier);
        // Shift makes Qt propose a move, the case this test needs.
        QCOMPARE(enter.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(widget, &enter);
        QCOMPARE(enter.isAccepted(), canCopy);
        if (canCopy)
            QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(point, actions, &mime, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(widget, &move);
        QCOMPARE(move.isAccepted(), canCopy);
        // A refused drag opens no dialog, so the script holds no answers.
        ModalScript script(canCopy ? QList<ModalScript::Answer>{ModalScript::click("Note 1")}
                                   : QList<ModalScript::Answer>{});
        QDropEvent drop(QPointF(point), actions, &mime, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(widget, &drop);
        QCOMPARE(drop.isAccepted(), canCopy);
        if (canCopy) {
            QCOMPARE(drop.dropAction(), Qt::CopyAction);
            settle(script);
            QVERIFY(form->notes1->Text().contains(cafeEuro));
        } else {
            QTest::qWait(50);
            QVERIFY2(script.seen().isEmpty(), qPrintable(script.seen().join('\n')));
            QVERIFY(form->notes1->Text().isEmpty());
        }
        // The dragged file still exists after a drop taken as a copy.
        QVERIFY(QFileInfo::exists(sample));
    }

    void textDraggedBetweenPanesIsStillText()
    {
        fill();
        ModalScript script({});
        QMimeData mime;
        mime.setText(QStringLiteral("moved words"));
        // Plain text without URLs reaches the pane's usual text drop and opens no dialog.
        dropOn(form->notes2->viewport(), &mime);
        QTest::qWait(50);
        QVERIFY(script.seen().isEmpty());
        QVERIFY(form->notes2->Text().contains(QStringLiteral("moved words")));
        // A dragged web address stays text too.
        QMimeData link;
        // A URL that is not a local file does not make a file drop, so the address is inserted as
        // text.
        link.setUrls({QUrl(QStringLiteral("https://example.org/"))});
        link.setText(QStringLiteral("https://example.org/"));
        dropOn(form->notes1->viewport(), &link);
        QTest::qWait(50);
        QVERIFY(script.seen().isEmpty());
        QVERIFY(form->notes1->Text().contains(QStringLiteral("https://example.org/")));
    }

    void encodingsAndRtf_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("encoding");
        const QString t = cafeEuro;
        // The encoding each file should be detected as, stored as an int; -1 marks the RTF row,
        // which has no encoding to check.
        QTest::newRow("UTF-8 without mark") << t.toUtf8() << t << int(TextEncoding::Utf8);
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") + t.toUtf8() << t << int(TextEncoding::Utf8Bom);
        // The length is given because the bytes include zeros, where a C string would end.
        QTest::newRow("UTF-16 LE mark") << QByteArray("\xFF\xFE"
                                                      "c\0a\0f\0\xE9\0 \0\xAC\x20",
                                                      14)
                                        << t << int(TextEncoding::Utf16LE);
        QTest::newRow("UTF-16 BE mark") << QByteArray("\xFE\xFF"
                                                      "\0c\0a\0f\0\xE9\0 \x20\xAC",
                                                      14)
                                        << t << int(TextEncoding::Utf16BE);
        QTest::newRow("Windows-1252") << QByteArray("caf\xE9 \x80") << t << int(TextEncoding::Windows1252);
        // An RTF file named .txt is still read as RTF, going by its content.
        QTest::newRow("RTF whatever its name")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                          "\\f0 plain \\b\\cf1 bold red\\b0\\cf0\\par}")
            << QStringLiteral("plain bold red") << -1;
    }
    void encodingsAndRtf()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, encoding);
        const QString path = home->path() + QStringLiteral("/dropped.txt");
        writeFile(path, bytes);
        ModalScript script({});
        // Dropped straight onto the pane, so no which-note box appears either.
        form->dropthefile(path, form->notes2); // empty pane: no question
        QVERIFY(script.seen().isEmpty());
        // Trimmed so a trailing paragraph end does not count.
        QCOMPARE(form->notes2->Text().trimmed(), text);
        // The note file is written at once, even without a question.
        QVERIFY(noteFileHoldsPane(*home, 2, form->notes2));
        if (encoding >= 0) {
            QCOMPARE(int(form->notes2->textEncoding()), encoding);
            return;
        }
        // RTF keeps its formatting: the pane shows exactly what the RTF reader makes of the file.
        QTextDocument expected;
        QVERIFY(rtf::readRtf(bytes, &expected));
        QTextCursor shown(form->notes2->document());
        QTextCursor read(&expected);
        // A cursor's character format is that of the character before it, so positions 1 to the
        // text length cover every character.
        for (int position = 1; position <= text.size(); ++position) {
            shown.setPosition(position);
            read.setPosition(position);
            QCOMPARE(shown.charFormat().fontWeight(), read.charFormat().fontWeight());
            QCOMPARE(shown.charFormat().foreground(), read.charFormat().foreground());
        }
    }

    void missingRecycledFolderIsMadeAgain()
    {
        fill();
        // The replace must make the recycled folder again before it writes the old note's copy.
        QVERIFY(QDir(datapaths::RecycledFolder).removeRecursively());
        ModalScript script({ModalScript::click("Yes")});
        form->dropthefile(sample, form->notes1);
        settle(script);
        // The drop goes to a given pane, so only the replace question appears.
        QCOMPARE(script.seen(), QStringList({replaceQuestion}));
        QVERIFY(form->notes1->Text().startsWith(cafeEuro));
        QCOMPARE(recycledFiles().size(), 1);
        QCOMPARE(recycledText(recycledFiles().first()), QStringLiteral("upper text"));
    }

    void noRecycledCopyKeepsTheNoteButAnEmptyNoteIsReplaced()
    {
        fill();
        // A file where the folder should be: no copy can be written.
        QVERIFY(QDir(datapaths::RecycledFolder).removeRecursively());
        // A plain file at the folder's path, so the folder cannot be made.
        writeFile(datapaths::RecycledFolder, "in the way");
        {
            // Yes to the replace question, then OK on the error box.
            ModalScript script({ModalScript::click("Yes"), ModalScript::click("OK")});
            form->dropthefile(sample, form->notes1);
            settle(script);
            QCOMPARE(script.seen().size(), 2);
            QVERIFY(script.seen().at(1).contains(QStringLiteral("Could not save file to recycled notes folder.")));
            // Without a recycled copy the note is not replaced, and its file is not written.
            QCOMPARE(form->notes1->Text(), QStringLiteral("upper text"));
            QVERIFY(!QFileInfo::exists(home->notePath(1)));
        }

        // An empty note has nothing to lose, so the same failure no longer stops the drop.
        form->notes1->Clear();
        ModalScript again({ModalScript::click("OK")});
        form->dropthefile(sample, form->notes1);
        settle(again);
        // One box only: the error, with no replace question before it.
        QCOMPARE(again.seen().size(), 1);
        QVERIFY(again.seen().first().contains(QStringLiteral("Could not save file to recycled notes folder.")));
        QVERIFY(form->notes1->Text().startsWith(cafeEuro));
        // The new content is saved even though the recycled copy failed.
        QVERIFY(noteFileHoldsPane(*home, 1, form->notes1));
    }

    void unreadableFileLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("vanished") << "gone.txt"
                                  << "No such file";
        QTest::newRow("folder") << "afolder"
                                << "folder";
        QTest::newRow("too large") << "huge.txt"
                                   << "too large";
    }
    void unreadableFileLeavesEverythingAsItWas()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        fill();
        QDir(home->path()).mkdir(QStringLiteral("afolder"));
        QFile huge(home->path() + QStringLiteral("/huge.txt"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // filedrop::MaxFileSize + 1 bytes, one byte over the limit.
        QVERIFY(huge.resize(filedrop::MaxFileSize + 1)); // sparse: no time, no disk
        huge.close();
        ModalScript script({ModalScript::click("OK")});
        form->dropthefile(home->path() + QLatin1Char('/') + name, form->notes1);
        settle(script);
        // The file is checked before the replace question, so a full pane still gets only the
        // error box.
        QCOMPARE(script.seen().size(), 1); // the error only: no question before it
        QVERIFY2(script.seen().first().contains(reason), qPrintable(script.seen().first()));
        QCOMPARE(form->notes1->Text(), QStringLiteral("upper text"));
        // Nothing was recycled or saved, because the drop stopped before the replace.
        QVERIFY(recycledFiles().isEmpty());
        QVERIFY(!QFileInfo::exists(home->notePath(1)));
    }

    void noteFileThatCannotBeWrittenKeepsThePaneModified()
    {
        // A folder at the note's path, so writing the note file fails.
        QDir().mkpath(home->notePath(2)); // a folder where the note file goes
        ModalScript script({ModalScript::click("OK")});
        form->dropthefile(sample, form->notes2);
        settle(script);
        QCOMPARE(script.seen().size(), 1);
        // The error box names the note file that could not be written.
        QVERIFY(script.seen().first().contains(home->notePath(2)));
        // The pane still shows the new content even though saving failed.
        QVERIFY(form->notes2->Text().startsWith(cafeEuro));
        QVERIFY(form->notes2->Modified()); // the autosave tries again
    }

    void classicQuestionChoosesTheNoteToo_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("Yes: Note 1") << "Yes" << 6;
        QTest::newRow("No: Note 2") << "No" << 7;
        QTest::newRow("Cancel") << "Cancel" << 2;
    }
    void classicQuestionChoosesTheNoteToo()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        ModalScript script({ModalScript::click(button)});
        // Returns the result code of the button pressed, as listed in the data rows; the false
        // argument selects this Yes and No box.
        QCOMPARE(filedrop::askWhichNote(form.get(), false), result);
        // The box's text ties Yes to Note 1 and No to Note 2.
        QCOMPARE(script.seen(), QStringList({"Verify: \"Yes\" to drop into Note 1, or \"No\" to drop into Note 2"}));
    }
};

QTEST_MAIN(FileDropTest)
#include "tst_filedrop.moc"
