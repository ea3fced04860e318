// Clearing a note, clearing it into the recycled-notes folder, and deleting a selection into it.
#include "app/mainform.h"
#include "richtext/richedit.h"
#include "richtext/rtf/rtfreader.h"
#include "settings/settingsstore.h"
#include "storage/clock.h"
#include "storage/datapaths.h"
#include "storage/notestore.h"
#include "support/testhome.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace {

// What a message box said, and which button answered it.
struct Dialog {
    // Set true only when the watched dialog was a message box. A dialog of any other kind is
    // closed without being recorded, so this stays false.
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // These are the buttons the box offered, not the one that was clicked. The clear question is
    // expected to offer exactly Yes and No.
    QMessageBox::StandardButtons buttons;
};

// Answers the next message box with button and records it in *seen; then, when given, arms
// the answer to the dialog after it.
void answerWith(QMessageBox::StandardButton button, Dialog *seen, int timeoutMs = 3000, std::function<void()> next = {})
{
    // The handler is given the dialog widget, and timeoutMs is passed through unchanged. In these
    // tests the default of 3000 is used where a dialog is expected, and 100 where none may appear.
    answerNextModal(
        [button, seen, next](QWidget *dialog) {
            // The handler for the following dialog is armed before this box is answered. Clicking
            // here can let the command go on and open its next box at once, and that box would
            // otherwise find no handler.
            if (next)
                next();
            // A modal that is not a message box is closed and left unrecorded.
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (!box) {
                dialog->close();
                return;
            }
            *seen = Dialog{true, box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
            // If the box lacks the requested button, it is closed instead. An Ok-only error box
            // asked for No is an example.
            if (QAbstractButton *b = box->button(button))
                b->click();
            else
                box->close();
        },
        timeoutMs);
}

// No dialog may appear: one that does is recorded and closed.
void expectNoDialog(Dialog *seen)
{
    // Any dialog that does appear is recorded and answered No, so a clear question it catches
    // leaves the note as it was. The callers wait 150 ms, longer than this timeout, before
    // checking seen.shown.
    answerWith(QMessageBox::No, seen, 100);
}

QStringList recycledFiles()
{
    // Only files matching note*.rtf count, sorted by name. Any other file in the folder is
    // ignored.
    return QDir(datapaths::RecycledFolder).entryList({QStringLiteral("note*.rtf")}, QDir::Files, QDir::Name);
}

// A document read back from an RTF file.
std::unique_ptr<QTextDocument> readBack(const QString &path)
{
    // The caller owns the document. The result of readRtf is not checked, so a file that fails to
    // read yields whatever the reader left in the document.
    auto document = std::make_unique<QTextDocument>();
    rtf::readRtf(readFile(path), document.get());
    return document;
}

// Fills a pane with "Alpha beta" (beta bold, large, red) and a second paragraph.
void fillFormatted(TRichEdit *pane)
{
    // Each setSelText inserts at the caret. The setSel calls between them set the formatting for
    // the text inserted next.
    pane->setSelText(QStringLiteral("Alpha "));
    pane->setSelStyle(fontstyle::Bold);
    pane->setSelSize(20);
    pane->setSelColor(Qt::red);
    // After this call, "Alpha " fills positions 0 to 5 and "beta" fills 6 to 9. The deletion test
    // relies on this with setSelection(6, 4).
    pane->setSelText(QStringLiteral("beta"));
    pane->setSelStyle(0);
    pane->setSelSize(10);
    pane->setSelColor(QColor());
    // The leading \r starts a new paragraph, so the plain text reads back as "Alpha beta\nSecond
    // paragraph".
    pane->setSelText(QStringLiteral("\rSecond paragraph"));
}

} // namespace

class RecyclingTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function. It resets the global Settings and the LocalNow clock, so a
    // test that fixes the clock cannot leak it into later tests.
    void init()
    {
        Settings = SettingsValues();
        LocalNow = SystemLocalNow;
    }

    void clearNoteAsksAndEmptiesWithoutACopy()
    {
        TestHome home;
        Tnotesform form;
        // Note 2 makes the lower pane, notes2, the one the commands act on. editorpopupPopup
        // prepares the current pane; commandsNeedAPane shows that without it the commands do
        // nothing.
        form.CurrentNote = 2;
        form.editorpopupPopup();
        Dialog seen;

        // An empty pane: nothing is asked.
        expectNoDialog(&seen);
        form.ClearnoteClick();
        QTest::qWait(150);
        QVERIFY(!seen.shown);

        // No leaves the note as it was.
        form.notes1->setSelText(QStringLiteral("upper note"));
        fillFormatted(form.notes2);
        const QString before = form.notes2->Text();
        answerWith(QMessageBox::No, &seen);
        form.ClearnoteClick();
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QStringLiteral("Are you sure you want to clear this note?"));
        QCOMPARE(seen.title, QApplication::applicationDisplayName());
        QCOMPARE(seen.icon, QMessageBox::Question);
        QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(form.notes2->Text(), before);

        // Yes empties it; the autosave then stores the empty note. No copy is kept.
        form.notes2->setModified(false);
        form.noteStore->quietTimer().stop();
        answerWith(QMessageBox::Yes, &seen);
        form.ClearnoteClick();
        QVERIFY(!form.notes2->holdsText());
        QVERIFY(form.notes2->Modified());
        QVERIFY(form.noteStore->quietTimer().isActive());
        QVERIFY(recycledFiles().isEmpty());
        QCOMPARE(form.notes1->Text(), QStringLiteral("upper note"));
        // savefile writes the cleared note. It must exist as a file holding no text, rather than
        // being removed.
        form.savefile();
        QVERIFY(QFileInfo::exists(home.notePath(2)));
        QCOMPARE(readBack(home.notePath(2))->toPlainText(), QString());

        // Clearing was one step: one Undo brings the whole note back.
        form.Undo1Click();
        QCOMPARE(form.notes2->Text(), before);
    }

    void clearedPaneTypesInItsBaseFont()
    {
        TestHome home;
        Tnotesform form;
        form.editorpopupPopup();
        // Sets the pane's base font. The formatting typed afterwards and set on the caret must not
        // survive the clear.
        form.notes1->setPaneFont(TextAttributes{QStringLiteral("Courier New"), 12, 0, QColor(Qt::darkBlue)});
        fillFormatted(form.notes1);
        form.notes1->setSelStyle(fontstyle::Bold | fontstyle::Italic); // the caret carries formatting too
        Dialog seen;
        answerWith(QMessageBox::Yes, &seen);
        form.ClearnoteClick();
        QVERIFY(seen.shown);
        const TextAttributes expected{QStringLiteral("Courier New"), 12, 0, QColor(Qt::darkBlue)};
        QCOMPARE(form.notes1->DefAttributes(), expected);
        // Text typed after the clear is checked at its second character. It must carry the base
        // font, not the bold italic the caret held before.
        form.notes1->setSelText(QStringLiteral("fresh"));
        form.notes1->setSelection(1, 1);
        QCOMPARE(form.notes1->SelAttributes(), expected);
    }

    void clearRecycleKeepsTheWholeNote()
    {
        TestHome home;
        Tnotesform form;
        form.editorpopupPopup();
        fillFormatted(form.notes1);
        form.notes2->setSelText(QStringLiteral("lower stays"));
        Dialog seen;

        // Answering No must leave no copy behind and the text in place.
        answerWith(QMessageBox::No, &seen);
        form.clearrecycleClick();
        QCOMPARE(seen.text, QStringLiteral("Are you sure you want to clear this note\nto the Recycled Notes folder?"));
        QCOMPARE(seen.title, QApplication::applicationDisplayName());
        QCOMPARE(seen.icon, QMessageBox::Question);
        QVERIFY(recycledFiles().isEmpty());
        QVERIFY(form.notes1->holdsText());

        // The timer is stopped so that isActive below proves the clear restarted it.
        form.noteStore->quietTimer().stop();
        answerWith(QMessageBox::Yes, &seen);
        form.clearrecycleClick();
        const QStringList copies = recycledFiles();
        QCOMPARE(copies.size(), 1);
        const auto copy = readBack(datapaths::JoinPath(datapaths::RecycledFolder, copies.first()));
        // The copy holds the whole note, both paragraphs, while the other pane keeps its text.
        QCOMPARE(copy->toPlainText(), QStringLiteral("Alpha beta\nSecond paragraph"));
        QVERIFY(!form.notes1->holdsText());
        QVERIFY(form.notes1->Modified());
        QVERIFY(form.noteStore->quietTimer().isActive());
        QCOMPARE(form.notes2->Text(), QStringLiteral("lower stays"));
        form.savefile();
        QCOMPARE(readBack(home.notePath(1))->toPlainText(), QString());
    }

    void recycledFolderIsRecreatedOrReported()
    {
        TestHome home;
        Tnotesform form;
        form.editorpopupPopup();
        Dialog seen;

        // Deleted while the program runs: recreated, even for an empty pane and before any question.
        QVERIFY(QDir(datapaths::RecycledFolder).removeRecursively());
        expectNoDialog(&seen);
        form.clearrecycleClick();
        QTest::qWait(150);
        QVERIFY(!seen.shown);
        QVERIFY(QFileInfo(datapaths::RecycledFolder).isDir());

        // With the data folder gone too: told, and the note is untouched.
        form.notes1->setSelText(QStringLiteral("still here"));
        // With the data folder gone as well, the recycled folder cannot be created, as the message
        // checked below shows.
        QVERIFY(QDir(home.dataFolder()).removeRecursively());
        // Member function pointers run the same checks on both commands.
        for (auto command : {&Tnotesform::clearrecycleClick, &Tnotesform::deleterecClick}) {
            // The selection gives deleterecClick something to copy; clearrecycleClick works on the
            // whole note.
            form.notes1->SelectAll();
            // Reset so that the first command's record cannot satisfy the checks for the second.
            seen = Dialog();
            answerWith(QMessageBox::Ok, &seen);
            (form.*command)();
            QVERIFY(seen.shown);
            QCOMPARE(seen.text, QStringLiteral("Cannot create folder:\n") + datapaths::RecycledFolder);
            QCOMPARE(seen.title, QApplication::applicationDisplayName());
            QCOMPARE(form.notes1->Text(), QStringLiteral("still here"));
            // After the error the folder is still missing; the command does not retry.
            QVERIFY(!QFileInfo::exists(datapaths::RecycledFolder));
        }
    }

    void failedCopyLeavesThePaneAlone()
    {
        TestHome home;
        Tnotesform form;
        form.editorpopupPopup();
        form.notes1->setSelText(QStringLiteral("keep me"));
        // The global folder is pointed at a place where creating the copy fails. This drives the
        // write-error path rather than the folder-creation error.
        datapaths::RecycledFolder = QStringLiteral("/proc/self"); // a folder where no file can be made
        for (auto command : {&Tnotesform::clearrecycleClick, &Tnotesform::deleterecClick}) {
            // Selects "keep", the first four characters, for deleterecClick.
            form.notes1->setSelection(0, 4);
            Dialog question, error;
            const auto answerError = [&error] { answerWith(QMessageBox::Ok, &error); };
            // clearrecycleClick asks first, so Yes arms the error handler through next.
            // deleterecClick asks nothing, so the error handler is armed directly.
            if (command == &Tnotesform::clearrecycleClick)
                answerWith(QMessageBox::Yes, &question, 3000, answerError);
            else
                answerError();
            (form.*command)();
            QVERIFY(error.shown);
            QCOMPARE(error.icon, QMessageBox::Critical);
            // The message names the copy's path, and the copy's file name begins with "note".
            QVERIFY2(error.text.startsWith(QStringLiteral("Cannot save the copy to /proc/self/note")),
                     qPrintable(error.text));
            QCOMPARE(form.notes1->Text(), QStringLiteral("keep me"));
        }
    }

    void deleteRecycleKeepsTheSelectionWithItsFormatting()
    {
        TestHome home;
        Tnotesform form;
        form.CurrentNote = 1;
        form.editorpopupPopup();
        fillFormatted(form.notes1);
        form.notes1->setSelection(6, 4); // "beta"
        Dialog seen;
        expectNoDialog(&seen);
        form.deleterecClick();
        QTest::qWait(150);
        // deleterecClick never asks, even with text selected.
        QVERIFY(!seen.shown); // no question: the copy is the safeguard

        const QStringList copies = recycledFiles();
        QCOMPARE(copies.size(), 1);
        const QString path = datapaths::JoinPath(datapaths::RecycledFolder, copies.first());
        const auto copy = readBack(path);
        QCOMPARE(copy->toPlainText(), QStringLiteral("beta"));
        // Only "beta" is taken out. The space before it and the paragraph break stay.
        QCOMPARE(form.notes1->Text(), QStringLiteral("Alpha \nSecond paragraph"));
        QVERIFY(form.notes1->Modified());
        // In the copy "beta" starts at 0, so position 2 reads the format of "e". It must still be
        // bold, red and 20 points.
        QTextCursor inCopy(copy.get());
        inCopy.setPosition(2);
        QVERIFY(inCopy.charFormat().font().bold());
        QCOMPARE(inCopy.charFormat().foreground().color(), QColor(Qt::red));
        QCOMPARE(qRound(inCopy.charFormat().fontPointSize()), 20);
    }

    void threeDeletionsInOneSecond()
    {
        TestHome home;
        Tnotesform form;
        form.editorpopupPopup();
        // A fixed clock puts all three copies in the same second, so their names collide and must
        // be told apart.
        LocalNow = [] { return QDateTime(QDate(2024, 12, 13), QTime(4, 5, 6)); };
        form.notes1->setSelText(QStringLiteral("one two three"));
        // Each deletion cuts the end of the remaining text. In "one two three" (13 chars), start 8
        // takes "three". In "one two " (8 chars), start 4 takes "two ". Start 0 then takes "one ".
        for (const int start : {8, 4, 0}) {
            form.notes1->setSelection(start, form.notes1->Text().size() - start);
            form.deleterecClick();
        }
        QVERIFY(!form.notes1->holdsText());
        QStringList copies = recycledFiles();
        QCOMPARE(copies.size(), 3);
        // Sorting by length orders the names by suffix. The first has none, the second adds "1",
        // the third adds "12", each before ".rtf". chopped(4) strips ".rtf" from the first name to
        // give the shared stem.
        std::sort(copies.begin(), copies.end(), [](const QString &a, const QString &b) { return a.size() < b.size(); });
        QVERIFY(copies[1] == copies[0].chopped(4) + "1.rtf");
        QVERIFY(copies[2] == copies[0].chopped(4) + "12.rtf");
        const QString folder = datapaths::RecycledFolder;
        // The shortest name belongs to the first deletion, "three", and the longest to the last,
        // "one ".
        QCOMPARE(readBack(datapaths::JoinPath(folder, copies[0]))->toPlainText(), QStringLiteral("three"));
        QCOMPARE(readBack(datapaths::JoinPath(folder, copies[1]))->toPlainText(), QStringLiteral("two "));
        QCOMPARE(readBack(datapaths::JoinPath(folder, copies[2]))->toPlainText(), QStringLiteral("one "));
    }

    void commandsNeedAPane()
    {
        TestHome home;
        Tnotesform form;
        form.notes1->setSelText(QStringLiteral("text"));
        form.notes1->SelectAll();
        // editorpopupPopup was not called, so no pane is current. All three commands must then do
        // nothing, ask nothing and write nothing.
        QCOMPARE(form.CurrentPane, nullptr); // the menu was never prepared
        Dialog seen;
        expectNoDialog(&seen);
        form.ClearnoteClick();
        form.clearrecycleClick();
        form.deleterecClick();
        QTest::qWait(150);
        QVERIFY(!seen.shown);
        QCOMPARE(form.notes1->Text(), QStringLiteral("text"));
        QVERIFY(recycledFiles().isEmpty());
    }

    void deleteWithoutSelectionWritesNothing()
    {
        TestHome home;
        Tnotesform form;
        form.editorpopupPopup();
        form.notes1->setSelText(QStringLiteral("text"));
        // With only a caret after "text" and no selection, no copy is written and the text stays.
        form.deleterecClick();
        QVERIFY(recycledFiles().isEmpty());
        QCOMPARE(form.notes1->Text(), QStringLiteral("text"));
    }
};

QTEST_MAIN(RecyclingTest)
#include "tst_recycling.moc"
