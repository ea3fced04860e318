// "Save note as" and "Save selection as": the dialog, the extension rule, the formats and the
// overwrite question, on the offscreen platform.
#include "app/mainform.h"
#include "editing/exportdialog.h"
#include "richtext/richedit.h"
#include "settings/settingsstore.h"
#include "support/modalscript.h"
#include "support/testhome.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The filter labels double as the text ModalScript reports for the dialog, so the tests compare
// against them and also pass them to the save dialog.
const QString rtfFilter = QStringLiteral("RTF format (*.RTF)");
const QString txtFilter = QStringLiteral("TXT format (*.TXT)");

// Picks the filter and the file in the save dialog and presses Save.
ModalScript::Answer saveAs(const QString &path, int filterIndex)
{
    // Index 1 picks the RTF filter and any other index picks TXT, so the data rows use 1 and 2.
    return ModalScript::saveAs(path, filterIndex == 1 ? rtfFilter : txtFilter);
}

} // namespace

// Each test gets a fresh settings store, home folder and main form from init, and cleanup removes
// them again.
class ExportTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestHome> home;
    std::unique_ptr<Tnotesform> form;
    QString folder; // where the exports go

    // Sets which note the commands act on before one of them runs, then calls the editor popup
    // handler.
    void useNote(int note)
    {
        form->CurrentNote = note;
        form->editorpopupPopup();
    }

private slots:
    void init()
    {
        // Restores default settings so a filter remembered by one test does not carry over into
        // the next.
        Settings = SettingsValues();
        home = std::make_unique<TestHome>();
        form = std::make_unique<Tnotesform>();
        // Exports go to a folder of their own, so a test can list that folder and find only the
        // files it wrote.
        folder = home->path() + QStringLiteral("/exports");
        QDir().mkpath(folder);
        // A folder whose name has a dot, used by the "folder with a dot" row.
        QDir().mkpath(home->path() + QStringLiteral("/my.notes"));
        // Two lines of non-ASCII text made bold, so the RTF export differs from the TXT export and
        // the UTF-8 bytes can be checked; this also leaves notes1 modified.
        form->notes1->setSelText(QStringLiteral("first line\nsecond caf\u00e9 \u20ac"));
        form->notes1->SelectAll();
        form->notes1->setSelStyle(fontstyle::Bold);
        form->notes1->setSelStart(0);
    }
    void cleanup()
    {
        // The form is destroyed before the home, the reverse of the order init made them.
        form.reset();
        home.reset();
    }

    void saveNoteThroughEachFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("rtf");
        // No extension typed: the chosen filter's extension is added, in capitals.
        QTest::newRow("RTF, no extension") << "exports/letter" << 1 << "exports/letter.RTF" << true;
        QTest::newRow("TXT, no extension") << "exports/letter" << 2 << "exports/letter.TXT" << false;
        // A typed extension is kept even if it names the other format; the content still follows
        // the TXT filter.
        QTest::newRow("TXT filter, .rtf typed") << "exports/letter.rtf" << 2 << "exports/letter.rtf" << false;
        // The dot in the folder name means no extension is added, and the file is written exactly
        // as typed.
        QTest::newRow("folder with a dot") << "my.notes/letter" << 1 << "my.notes/letter" << true;
    }
    void saveNoteThroughEachFilter()
    {
        QFETCH(QString, typed);
        QFETCH(int, filter);
        QFETCH(QString, written);
        QFETCH(bool, rtf);
        // The note must start modified so the check after the export shows that saving cleared the
        // flag.
        QVERIFY(form->notes1->Modified());
        useNote(1);
        ModalScript script({saveAs(home->path() + QLatin1Char('/') + typed, filter)});
        form->savenoteClick();
        QVERIFY(script.finished());
        // One dialog, the save dialog, titled for the command, with the RTF filter preselected and
        // an empty file name.
        QCOMPARE(script.seen(), QStringList({"Save note as . . .: " + rtfFilter + " []"}));
        const QString path = home->path() + QLatin1Char('/') + written;
        // The target folder holds exactly one file, so no second copy under the other extension
        // was written.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList({QFileInfo(path).fileName()}));
        if (rtf)
            QCOMPARE(readFile(path), form->notes1->toRtf());
        else
            QCOMPARE(readFile(path), QByteArray("first line\nsecond caf\xC3\xA9 \xE2\x82\xAC"));
        // The note itself is saved too, so clearing the flag loses nothing.
        QVERIFY(!form->notes1->Modified());
        // The note's own file holds RTF, and a TXT export does not turn the pane into plain text.
        QCOMPARE(readFile(home->notePath(1)), form->notes1->toRtf());
        QVERIFY(!form->notes1->PlainText);
    }

    void saveSelectionOfSeveralParagraphs_data()
    {
        QTest::addColumn<int>("filter");
        QTest::newRow("RTF") << 1;
        QTest::newRow("TXT") << 2;
    }
    void saveSelectionOfSeveralParagraphs()
    {
        QFETCH(int, filter);
        form->notes2->setSelText(QStringLiteral("one\ntwo\nthree\nfour"));
        // Cleared so the checks at the end show that a selection export neither saves nor clears
        // anything.
        form->notes2->setModified(false);
        // In "one\ntwo\nthree\nfour", position 5 is the "w" of "two", and ten characters run to
        // the "f" of "four".
        form->notes2->setSelection(5, 10); // "wo", "three", "f"
        // The pane reports paragraph breaks in the selection as \r, while the TXT export writes
        // \n.
        QCOMPARE(form->notes2->SelText(), QStringLiteral("wo\rthree\rf"));
        // Taken before the command runs, so the file is compared with the selection as it was.
        const QByteArray selectionRtf = form->notes2->selectionRtf();
        useNote(2);
        ModalScript script({saveAs(folder + QStringLiteral("/part"), filter)});
        form->saveselasClick();
        QVERIFY(script.finished());
        QCOMPARE(script.seen(), QStringList({"Save selection as . . .: " + rtfFilter + " []"}));
        if (filter == 1)
            QCOMPARE(readFile(folder + QStringLiteral("/part.RTF")), selectionRtf);
        else
            QCOMPARE(readFile(folder + QStringLiteral("/part.TXT")), QByteArray("wo\nthree\nf"));
        QVERIFY(!form->notes2->Modified());
        // Unlike Save note as, saving a selection leaves note 2's own file unwritten.
        QVERIFY(!QFileInfo::exists(home->notePath(2)));
    }

    void filterIsRememberedAcrossBothCommands()
    {
        useNote(1);
        // Gives the selection command five selected characters to save.
        form->notes1->setSelection(0, 5);
        {
            ModalScript script({saveAs(folder + QStringLiteral("/a"), 2)});
            form->savenoteClick();
            // The first dialog still opens with RTF; choosing TXT here is what should be
            // remembered.
            QCOMPARE(script.seen(), QStringList({"Save note as . . .: " + rtfFilter + " []"}));
        }
        {
            // Opens with TXT; choosing RTF and cancelling changes nothing.
            ModalScript script({[](QWidget *dialog) {
                auto *files = qobject_cast<QFileDialog *>(dialog);
                files->selectNameFilter(rtfFilter);
                files->reject();
            }});
            form->saveselasClick();
            // The selection command opens with the TXT filter the note command last used.
            QCOMPARE(script.seen(), QStringList({"Save selection as . . .: " + txtFilter + " []"}));
        }
        ModalScript script({saveAs(folder + QStringLiteral("/b"), 2)});
        form->savenoteClick();
        // Cancelling after picking RTF did not change the remembered filter.
        QCOMPARE(script.seen(), QStringList({"Save note as . . .: " + txtFilter + " []"}));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/a.TXT")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/b.TXT")));
        QCOMPARE(QDir(folder).count(), 4u); // a.TXT, b.TXT, "." and ".."
    }

    void overwriteQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("Yes") << "Yes" << true;
        QTest::newRow("No") << "No" << false;
        QTest::newRow("Cancel") << "Cancel" << false;
    }
    void overwriteQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        const QString path = folder + QStringLiteral("/existing.TXT");
        writeFile(path, "old content");
        useNote(1);
        // Answers are used in order: the save dialog first, then the overwrite box.
        ModalScript script({saveAs(folder + QStringLiteral("/existing"), 2), ModalScript::click(answer)});
        form->savenoteClick();
        QVERIFY(script.finished());
        // The second box shows the application's display name and the full path of the existing
        // file.
        QCOMPARE(script.seen().value(1), QApplication::applicationDisplayName() + ": OK to overwrite " + path);
        // Only Yes replaces the old file; No and Cancel both leave it as it was.
        QCOMPARE(readFile(path) == "old content", !replaced);
        // The note is saved along with the export, so its flag clears only when the export really
        // happened.
        QCOMPARE(form->notes1->Modified(), !replaced);
    }

    void overwriteQuestionShowsThePathAsTyped()
    {
        // A name that looks like markup: rich text would render it instead of showing it.
        const QString path = folder + QStringLiteral("/<b>x.TXT");
        writeFile(path, "old content");
        useNote(1);
        Qt::TextFormat format = Qt::AutoText;
        ModalScript script({saveAs(path, 2), [&format](QWidget *box) {
                                format = static_cast<QMessageBox *>(box)->textFormat();
                                ModalScript::click(QStringLiteral("No"))(box);
                            }});
        form->savenoteClick();
        QVERIFY(script.finished());
        QCOMPARE(script.seen().value(1), QApplication::applicationDisplayName() + ": OK to overwrite " + path);
        // Plain text format is what makes the path appear as typed.
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(readFile(path), QByteArray("old content"));
    }

    void failedWriteIsShownAndChangesNothing_data()
    {
        QTest::addColumn<bool>("selection");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("message");
        QTest::newRow("note as RTF") << false << 1 << "Cannot create file \"";
        QTest::newRow("selection as RTF") << true << 1 << "Cannot create file \"";
        QTest::newRow("selection as TXT") << true << 2 << "Cannot create file\n";
    }
    void failedWriteIsShownAndChangesNothing()
    {
        QFETCH(bool, selection);
        QFETCH(int, filter);
        QFETCH(QString, message);
        // A folder of the chosen name: the user says Yes to the overwrite, the write fails.
        QDir().mkpath(folder + (filter == 1 ? QStringLiteral("/x.RTF") : QStringLiteral("/x.TXT")));
        useNote(1);
        form->notes1->setSelection(0, 5);
        ModalScript script(
            {saveAs(folder + QStringLiteral("/x"), filter), ModalScript::click("Yes"), ModalScript::click("OK")});
        selection ? form->saveselasClick() : form->savenoteClick();
        QVERIFY(script.finished());
        // The two RTF paths show a quoted name, while the TXT selection path breaks the line after
        // "file". The failure message prints the text that was actually seen.
        QVERIFY2(script.seen().value(2).contains(message), qPrintable(script.seen().value(2)));
        QVERIFY(form->notes1->Modified()); // nothing was saved
    }

    void withoutACurrentPaneNothingHappens()
    {
        // With no current pane both commands must return before opening any dialog.
        form->CurrentPane = nullptr;
        ModalScript script({});
        form->savenoteClick();
        form->saveselasClick();
        // Gives a queued dialog time to appear, so an empty list means none came.
        QTest::qWait(30);
        QVERIFY(script.seen().isEmpty());
    }
};

QTEST_MAIN(ExportTest)
#include "tst_export.moc"
