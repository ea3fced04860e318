// Find in notes: the find dialog's Find Next in the current pane, the wrap question, and F3.
#include "app/mainform.h"
#include "editing/finddialog.h"
#include "editing/notefinder.h"
#include "richtext/richedit.h"
#include "settings/settingsstore.h"
#include "support/testhome.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// Answers the next message boxes in turn with the given buttons and records their texts.
void answerBoxes(QList<QMessageBox::StandardButton> answers, QStringList *texts)
{
    // Recursion ends here, so a box beyond the listed answers is left without a handler.
    if (answers.isEmpty())
        return;
    // The lambda is mutable because takeFirst changes its own copy of the answers; each nested
    // handler holds only the answers still to come, so {Yes, Yes, No} answers three boxes in that
    // order.
    answerNextModal([answers, texts](QWidget *dialog) mutable {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        // On failure QVERIFY returns from the lambda, so nothing is recorded and no button is
        // clicked.
        QVERIFY(box);
        *texts << box->windowTitle() + ": " + box->text();
        const QMessageBox::StandardButton answer = answers.takeFirst();
        // The next handler must exist before the click, because a Yes on the wrap question can
        // raise the next question before click() returns.
        answerBoxes(answers, texts); // armed before this one closes
        box->button(answer)->click();
    });
}

// Compared whole with the recorded "title: text", so the box's title and body must match this
// string character for character.
const QString wrapQuestion =
    QStringLiteral("Verify: No more occurences found.\n\nDo you want to search again from the top?");

} // namespace

class FindTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // Declared before form, so the test home is built before the form and destroyed after it.
        TestHome home;
        Tnotesform form;
        Fixture(const QString &upper, const QString &lower = {})
        {
            form.notes1->setSelText(upper);
            form.notes2->setSelText(lower);
            // The current note is set before the popup preparation, which is what fixes the pane
            // the dialog searches; notes1 is the one searched.
            form.CurrentNote = 1;
            form.editorpopupPopup();
            form.finditemClick();
        }
        void findFromDialog(const QString &text)
        {
            form.FindDialog1->findEdit->setText(text);
            form.FindDialog1->findNextButton->click();
        }
        // The finder's remembered text, which F3 depends on; the tests check when it is set and
        // when it is cleared.
        QString lastFindText() const { return form.finder->LastFindText; }
    };

private slots:
    // Runs before each test, so settings changed by one test start from their defaults in the
    // next.
    void init() { Settings = SettingsValues(); }

    void findNextStartsBehindTheSelectionOrAtTheTop()
    {
        Fixture f("one two one two");
        TRichEdit *pane = f.form.notes1;
        // "one" occurs at 0 and 8; a caret at 6 with no selection still makes the search start at
        // the top, so it finds 0.
        pane->setSelStart(6); // a caret alone does not count
        f.findFromDialog("one");
        QCOMPARE(pane->SelStart(), 0);
        QCOMPARE(pane->SelLength(), 3);
        QCOMPARE(f.lastFindText(), QStringLiteral("one"));
        QVERIFY(!pane->HideSelection()); // the match stays visible while the dialog has the focus
        // The second search starts behind the selection 0..3 and finds the "one" at 8.
        f.form.FindDialog1->findNextButton->click();
        QCOMPARE(pane->SelStart(), 8);
        QVERIFY(f.form.FindDialog1->isVisible());
    }

    void matchCase()
    {
        Fixture f("some Word here");
        TRichEdit *pane = f.form.notes1;
        f.findFromDialog("WORD");
        // Without match case "WORD" finds "Word" at index 5.
        QCOMPARE(pane->SelStart(), 5);
        QCOMPARE(pane->SelText(), QStringLiteral("Word"));
        f.form.FindDialog1->matchCaseBox->setChecked(true);
        // With match case on, "WORD" occurs nowhere, so the click raises the wrap question,
        // answered No.
        pane->setSelStart(0);
        QStringList texts;
        answerBoxes({QMessageBox::No}, &texts);
        f.form.FindDialog1->findNextButton->click();
        QCOMPARE(texts, QStringList({wrapQuestion}));
    }

    void wrapQuestionYesSearchesFromTheTopNoClosesTheDialog_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<bool>("dialogOpen");
        // "needle" starts at 2 in "a needle here", after "a ", and is 6 long.
        QTest::newRow("once, Yes selects it again")
            << "a needle here" << QList<QMessageBox::StandardButton>{QMessageBox::Yes} << 1 << 2 << 6 << true;
        QTest::newRow("once, No closes and puts the caret at the top")
            << "a needle here" << QList<QMessageBox::StandardButton>{QMessageBox::No} << 1 << 0 << 0 << false;
        QTest::newRow("absent, Yes asks again until No")
            << "no such thing" << QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No}
            << 3 << 0 << 0 << false;
    }
    void wrapQuestionYesSearchesFromTheTopNoClosesTheDialog()
    {
        QFETCH(QString, note);
        QFETCH(QList<QMessageBox::StandardButton>, answers);
        QFETCH(int, questions);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(bool, dialogOpen);
        Fixture f(note);
        TRichEdit *pane = f.form.notes1;
        f.form.FindDialog1->findEdit->setText("needle");
        // When the needle is present, the first click selects it, so the next click finds nothing
        // behind it and asks to wrap; when absent, the first click asks at once.
        if (note.contains("needle")) {
            f.form.FindDialog1->findNextButton->click();
            QCOMPARE(pane->SelStart(), 2);
        }
        QStringList texts;
        answerBoxes(answers, &texts);
        f.form.FindDialog1->findNextButton->click();
        QCOMPARE(texts.size(), questions);
        // Each row expects the wrap question first: one question for the found needle, three for
        // the absent one.
        QCOMPARE(texts.first(), wrapQuestion);
        QCOMPARE(pane->SelStart(), selStart);
        QCOMPARE(pane->SelLength(), selLength);
        QCOMPARE(f.form.FindDialog1->isVisible(), dialogOpen);
        QCOMPARE(f.lastFindText(), QStringLiteral("needle")); // set even when nothing was found
    }

    void dialogKeepsSearchingThePaneItWasPreparedFor()
    {
        Fixture f("alpha", "alpha beta");
        // a click into the lower pane alone does not move the search there
        f.form.notes1MouseUp(f.form.notes2);
        f.findFromDialog("alpha");
        QCOMPARE(f.form.notes1->SelLength(), 5);
        QCOMPARE(f.form.notes2->SelLength(), 0);
        // the next preparation (right-click, Ctrl+F) does
        QTest::keyClick(f.form.notes2, Qt::Key_F, Qt::ControlModifier);
        f.form.FindDialog1->findNextButton->click();
        QCOMPARE(f.form.notes2->SelLength(), 5);
    }

    void dialogKeepsItsTextAndCaseAndComesToTheFront()
    {
        Fixture f("text");
        f.form.FindDialog1->setFindText("kept");
        f.form.FindDialog1->setMatchCase(true);
        f.form.FindDialog1->close();
        QVERIFY(!f.form.FindDialog1->isVisible());
        f.form.finditemClick();
        QVERIFY(f.form.FindDialog1->isVisible());
        QCOMPARE(f.form.FindDialog1->FindText(), QStringLiteral("kept"));
        QVERIFY(f.form.FindDialog1->MatchCase());
        // A second open reuses the one dialog child of the form.
        f.form.finditemClick(); // open already: still one dialog
        QCOMPARE(f.form.findChildren<TFindDialog *>().size(), 1);
        // nothing to find without a text
        f.form.FindDialog1->setFindText("");
        // An empty find text disables Find Next.
        QVERIFY(!f.form.FindDialog1->findNextButton->isEnabled());
    }

    void f3FindsTheNextMatchInTheFocusedPane()
    {
        Fixture f("cat", "cat dog cat");
        TRichEdit *lower = f.form.notes2;
        lower->setSelStart(0);
        // before any search from the dialog F3 does nothing
        f.form.FindDialog1->setFindText("cat");
        QTest::keyClick(lower, Qt::Key_F3);
        // No dialog search has set the remembered text yet, so F3 selects nothing.
        QCOMPARE(lower->SelLength(), 0);

        f.form.FindDialog1->findNextButton->click(); // in the upper pane
        QCOMPARE(f.form.notes1->SelLength(), 3);
        QTest::keyClick(lower, Qt::Key_F3);
        // The caret at 0 with no selection lets F3 find "cat" at 0 in "cat dog cat"; the next
        // plain F3 finds the one at 8.
        QCOMPARE(lower->SelStart(), 0);
        QCOMPARE(lower->SelLength(), 3);
        // F3 with a modifier does nothing
        for (Qt::KeyboardModifier m : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
            QTest::keyClick(lower, Qt::Key_F3, m);
            QCOMPARE(lower->SelStart(), 0);
        }
        QTest::keyClick(lower, Qt::Key_F3);
        QCOMPARE(lower->SelStart(), 8);

        // none left: the notice, the selection stays, and F3 rests until the next dialog search
        QStringList texts;
        // Past the last match F3 shows an OK notice titled with the application's display name,
        // not the wrap question, and clears the remembered text.
        answerBoxes({QMessageBox::Ok}, &texts);
        QTest::keyClick(lower, Qt::Key_F3);
        QCOMPARE(texts, QStringList({QApplication::applicationDisplayName() + ": No more occurences found in this note"}));
        QCOMPARE(lower->SelStart(), 8);
        QCOMPARE(lower->SelLength(), 3);
        QVERIFY(f.lastFindText().isEmpty());
        // With the remembered text cleared, F3 selects nothing even though "cat" is there.
        lower->setSelStart(0);
        QTest::keyClick(lower, Qt::Key_F3);
        QCOMPARE(lower->SelLength(), 0);
    }

    void f3SearchesTheDialogsCurrentText()
    {
        Fixture f("", "cat dog");
        QStringList texts;
        answerBoxes({QMessageBox::No}, &texts);
        // The empty upper pane makes the dialog search raise the wrap question at once, answered
        // No, yet the text is still remembered.
        f.findFromDialog("cat"); // nothing in the upper pane
        QCOMPARE(texts.size(), 1);
        QCOMPARE(f.lastFindText(), QStringLiteral("cat"));
        // F3 takes the dialog's current text rather than the remembered one, and then remembers
        // it.
        f.form.FindDialog1->setFindText("dog"); // changed without pressing Find Next
        f.form.notes2->setSelStart(0);
        QTest::keyClick(f.form.notes2, Qt::Key_F3);
        QCOMPARE(f.form.notes2->SelText(), QStringLiteral("dog"));
        QCOMPARE(f.lastFindText(), QStringLiteral("dog"));

        // an emptied find text finds nothing, and says so
        f.form.FindDialog1->setFindText("");
        texts.clear();
        // An empty find text makes F3 show one notice and leaves the remembered text empty.
        answerBoxes({QMessageBox::Ok}, &texts);
        QTest::keyClick(f.form.notes2, Qt::Key_F3);
        QCOMPARE(texts.size(), 1);
        QVERIFY(f.lastFindText().isEmpty());
    }
};

QTEST_MAIN(FindTest)
#include "tst_find.moc"
