// Nothing typed is lost: closing while a note cannot be written, a new data location, and
// note files that are incomplete or change while they are read.
#include "app/mainform.h"
#include "richtext/richedit.h"
#include "settings/settingsstore.h"
#include "storage/datapaths.h"
#include "support/modalscript.h"
#include "support/testhome.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>

namespace {

// Sends the close box's request; true when the window agreed to close.
bool closeBox(Tnotesform &form)
{
    QCloseEvent event;
    QApplication::sendEvent(&form, &event);
    return event.isAccepted();
}

// Answers the question by the button named, first keeping its detail text.
ModalScript::Answer choose(const QString &button, QString *detail)
{
    return [button, detail](QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            *detail = box->informativeText();
        ModalScript::click(button)(dialog);
    };
}

const QString question = QStringLiteral("The note could not be saved. The window stays open to keep your text.");

} // namespace

class NothingLostTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Settings = SettingsValues(); }

    // A folder where the note file should be: every save of the upper note fails.
    void closingWithANoteThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("stay open") << "stay";
        QTest::newRow("keep a copy and close") << "copy";
        QTest::newRow("save note as") << "save as";
        QTest::newRow("save as cancelled, then stay") << "cancel";
    }
    void closingWithANoteThatCannotBeWritten()
    {
        QFETCH(QString, way);
        TestHome home;
        Tnotesform form;
        form.notes1->setSelText("precious words");
        QVERIFY(QDir().mkpath(home.notePath(1)));
        const QString exported = home.path() + "/elsewhere.rtf";
        QString detail;
        QList<ModalScript::Answer> answers;
        if (way == "stay")
            answers = {choose("Stay open", &detail)};
        else if (way == "copy")
            answers = {choose("Keep a copy and close", &detail)};
        else if (way == "save as")
            answers = {choose("Save note as…", &detail),
                       ModalScript::saveAs(exported, QStringLiteral("RTF format (*.RTF)"))};
        else
            answers = {choose("Save note as…", &detail), ModalScript::escape(), choose("Stay open", &detail)};
        ModalScript script(answers);
        const bool closed = closeBox(form);
        QVERIFY2(script.finished(), qPrintable(script.seen().join('\n')));
        QVERIFY2(script.seen().first().endsWith(question), qPrintable(script.seen().join('\n')));
        QVERIFY2(detail.contains("Cannot save the note to " + home.notePath(1)), qPrintable(detail));
        // the place of the rescue copy is named before it is chosen
        const QString folder = QDir::toNativeSeparators(QDir::cleanPath(home.path()));
        QVERIFY2(detail.contains(folder), qPrintable(detail));
        const QStringList copies = QDir(home.path()).entryList({"Quillory note *, not saved *.rtf"}, QDir::Files);
        QCOMPARE(closed, way == "copy" || way == "save as");
        QCOMPARE(copies.size(), way == "copy" ? 1 : 0);
        if (way == "copy") {
            QVERIFY(copies.first().startsWith("Quillory note 1,"));
            QVERIFY(readFile(home.path() + '/' + copies.first()).contains("precious words"));
        }
        if (way == "save as")
            QVERIFY(readFile(exported).contains("precious words"));
        QVERIFY(form.notes1->Modified()); // the note file itself still lacks the words
    }

    void aRescueCopyThatCannotBeWrittenIsToldAndTheWindowStays()
    {
        TestHome home;
        Tnotesform form;
        form.notes1->setSelText("precious words");
        QVERIFY(QDir().mkpath(home.notePath(1)));
        // the rescue folder disappears between the question and the answer
        const QString documents = home.path() + "/Documents";
        QVERIFY(QDir().mkpath(documents));
        QString detail, error;
        ModalScript script({[&](QWidget *dialog) {
                                QVERIFY(QDir(documents).removeRecursively());
                                choose("Keep a copy and close", &detail)(dialog);
                            },
                            [&](QWidget *dialog) {
                                error = qobject_cast<QMessageBox *>(dialog)->text();
                                dialog->close();
                            },
                            choose("Stay open", &detail)});
        QVERIFY(!closeBox(form));
        QVERIFY2(script.finished(), qPrintable(script.seen().join('\n')));
        QVERIFY2(error.startsWith("The unsaved text could not be written to " + QDir::toNativeSeparators(documents)),
                 qPrintable(error));
        QVERIFY(form.notes1->Modified());
    }

    // A note file cut short by a copy or sync that did not finish: the user hears that it
    // looks incomplete, and the file as it was is kept beside it before anything is saved.
    void aNoteFileCutShortIsToldAndKeptAside()
    {
        TestHome home;
        const QByteArray cut =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 first words{\\b bold{\\pict\\pngblip 89504e47";
        writeFile(home.notePath(1), cut);
        writeFile(home.notePath(2), "{\\rtf1 lower}");
        QString told;
        answerNextModal([&told](QWidget *dialog) {
            told = qobject_cast<QMessageBox *>(dialog)->text();
            dialog->close();
        });
        Tnotesform form;
        QTRY_VERIFY(!told.isEmpty()); // once the window is up
        QVERIFY2(told.contains("looks incomplete"), qPrintable(told));
        QVERIFY2(told.contains(home.notePath(1)), qPrintable(told));
        const QStringList aside = QDir(home.dataFolder()).entryList({"quillory_sav1.rtf.incomplete-*"});
        QCOMPARE(aside.size(), 1);
        QVERIFY2(told.contains(aside.first()), qPrintable(told));
        QCOMPARE(readFile(home.dataFolder() + aside.first()), cut);
        QVERIFY(form.notes1->Text().contains("first words"));
        QCOMPARE(readFile(home.notePath(1)), cut); // nothing typed: the file stays as it is
        form.notes1->setSelText("more ");
        QVERIFY(form.oktoquit()); // saved without a further question: the copy is kept
        QVERIFY(readFile(home.notePath(1)).contains("more "));
        QCOMPARE(readFile(home.dataFolder() + aside.first()), cut);
    }
};

QTEST_MAIN(NothingLostTest)
#include "tst_nothinglost.moc"
