// The notices and questions: captions, icons, buttons, defaults, results, Esc and close box,
// shown the modern way (main instruction and detail) and the classic way (one joined text).
#include "support/testhome.h"
#include "widgets/messagedialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

struct Seen {
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString text;
    QString informativeText;
    QString spoken; // what a screen reader announces with the box
    QPoint position;
    bool closeBox = true;
};

// Records the next message box and then acts on it.
void answerBox(Seen *seen, std::function<void(QMessageBox *)> act)
{
    answerNextModal([seen, act](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        seen->caption = box->windowTitle();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        // Maps the default push button back to its standard button, so a box with no default
        // records NoButton rather than failing on a null pointer.
        seen->defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        seen->text = box->text();
        seen->informativeText = box->informativeText();
        // The screen-reader description is read through the box's accessibility interface;
        // dialogsLookAsSpecifiedBothWays expects it to be the text alone, or the text and
        // informative text joined by one newline.
        seen->spoken = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description);
        seen->position = box->pos();
        // Taken from the window flags so yesNoLeavesOnlyThroughItsButtonsUnlessCancelIsAllowed can
        // check that the close box is offered only when leaving without a button is allowed.
        seen->closeBox = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
        // The act runs after every field is recorded, because clicking or closing ends the modal
        // loop and the box may be gone afterwards.
        act(box);
    });
}

std::function<void(QMessageBox *)> click(QMessageBox::StandardButton button)
{
    // Returns an act that clicks the box's own button of that standard kind, so each test names
    // the answer instead of searching for a widget.
    return [button](QMessageBox *box) { box->button(button)->click(); };
}

void pressEscape(QMessageBox *box)
{
    // Sends a real key press, so the result shows how the box itself handles Esc.
    QTest::keyClick(box, Qt::Key_Escape);
}

} // namespace

class MsgDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // The display name "Quillory" is the caption that dialogsLookAsSpecifiedBothWays and
    // noticeCaptionAndPlace expect on a plain notice.
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("Quillory")); }
    // Runs after every test function and row, so a row that switched to the classic way cannot
    // leave later tests without task dialogs.
    void cleanup() { setTaskDialogsAvailable(true); }

    void markupInTextsIsShownAsTyped_data()
    {
        // The kind picks the call in the switch of markupInTextsIsShownAsTyped: 0 ShowMessageBox,
        // 1 AskYesNo, 2 ShowMessage, 3 ConfirmYesNo and any other value ShowError.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("modern");
        QTest::newRow("message box") << 0 << true;
        QTest::newRow("message box, classic") << 0 << false;
        QTest::newRow("question") << 1 << true;
        QTest::newRow("plain notice") << 2 << true;
        QTest::newRow("confirmation") << 3 << true;
        QTest::newRow("error") << 4 << true;
    }
    void markupInTextsIsShownAsTyped()
    {
        QFETCH(int, kind);
        QFETCH(bool, modern);
        setTaskDialogsAvailable(modern);
        // Both strings hold markup and an ampersand, so a label that interpreted rich text would
        // show something other than these characters.
        const QString path = QStringLiteral("/home/me/<b>notes</b>");
        const QString note = QStringLiteral("<img src=\"x.png\"> & <i>so</i>");
        QStringList shown;
        bool allPlain = true;
        answerNextModal([&](QWidget *dialog) {
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                // Only labels still showing a '<' are collected; each of them must be in
                // plain-text format for allPlain to stay true.
                if (label->text().contains(QLatin1Char('<'))) {
                    shown << label->text();
                    allPlain = allPlain && label->textFormat() == Qt::PlainText;
                }
            }
            dialog->close();
        });
        switch (kind) {
        case 0: ShowMessageBox(path, note); break;
        case 1: AskYesNo(path, note, false, true); break;
        // The three single-text calls get the path and note joined by one carriage return, the
        // same separator joinedMessageText uses.
        case 2: ShowMessage(path + QLatin1Char('\r') + note); break;
        case 3: ConfirmYesNo(path + QLatin1Char('\r') + note); break;
        default: ShowError(path + QLatin1Char('\r') + note); break;
        }
        QVERIFY2(allPlain, qPrintable(shown.join(" | ")));
        // Joining all collected labels lets the path and the note sit in separate labels
        // (instruction and detail) or in one joined label.
        QVERIFY2(shown.join(QLatin1Char('\n')).contains(path), qPrintable(shown.join(" | ")));
        QVERIFY2(shown.join(QLatin1Char('\n')).contains(note), qPrintable(shown.join(" | ")));
    }

    void joinedTextHasTwoCarriageReturnsOnlyWithADetail()
    {
        // A detail adds two carriage returns between message and detail: "Notes backed-up to:" and
        // "/a/b" give "Notes backed-up to:\r\r/a/b"; an empty detail leaves the message alone.
        QCOMPARE(joinedMessageText("Notes backed-up to:", "/a/b"), QStringLiteral("Notes backed-up to:\r\r/a/b"));
        QCOMPARE(joinedMessageText("Plain", QString()), QStringLiteral("Plain"));
    }

    void dialogsLookAsSpecifiedBothWays_data()
    {
        QTest::addColumn<bool>("modern");
        // Kind 0 is checked against ShowMessageBox, 1 against AskYesNo and 2 against
        // AskYesNoCancel in dialogsLookAsSpecifiedBothWays.
        QTest::addColumn<int>("kind"); // 0 notice, 1 yes/no, 2 yes/no/cancel
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        const QString message = QStringLiteral("Notes backed-up to:");
        for (int kind = 0; kind < 3; ++kind) {
            const QByteArray name = QByteArray::number(kind);
            // The modern way keeps the detail apart as informative text; the classic row on the
            // next lines expects it folded into the text after two newlines, with no informative
            // text.
            QTest::newRow("modern " + name) << true << kind << "/backup" << message << "/backup";
            QTest::newRow("modern, no detail " + name) << true << kind << "" << message << "";
            QTest::newRow("classic " + name) << false << kind << "/backup" << message + "\n\n/backup" << "";
            QTest::newRow("classic, no detail " + name) << false << kind << "" << message << "";
        }
    }
    void dialogsLookAsSpecifiedBothWays()
    {
        QFETCH(bool, modern);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        QFETCH(QString, informative);
        setTaskDialogsAvailable(modern);
        // CanUseTaskDialog must report the switch set just before, so each row really tests the
        // way it names.
        QCOMPARE(CanUseTaskDialog(), modern);
        Seen seen;
        // Clicking whatever button is the default makes the returned value show which button that
        // is: true from AskYesNo and 6 from AskYesNoCancel both mean Yes.
        answerBox(&seen, [](QMessageBox *box) { box->defaultButton()->click(); });
        const QString message = QStringLiteral("Notes backed-up to:");
        if (kind == 0) {
            ShowMessageBox(message, detail);
            QCOMPARE(seen.caption, QStringLiteral("Quillory"));
            QCOMPARE(seen.icon, QMessageBox::NoIcon);
            QCOMPARE(seen.buttons, QMessageBox::Ok);
            QCOMPARE(seen.defaultButton, QMessageBox::Ok);
        } else if (kind == 1) {
            QVERIFY(AskYesNo(message, detail)); // the default is Yes
            // Questions carry the caption "Verify", unlike the notice in the branch above, which
            // carries the application's display name.
            QCOMPARE(seen.caption, QStringLiteral("Verify"));
            QCOMPARE(seen.icon, QMessageBox::Question);
            QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(seen.defaultButton, QMessageBox::Yes);
        } else {
            QCOMPARE(AskYesNoCancel(message, detail), 6);
            QCOMPARE(seen.caption, QStringLiteral("Verify"));
            QCOMPARE(seen.icon, QMessageBox::Question);
            QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            QCOMPARE(seen.defaultButton, QMessageBox::Yes);
        }
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.informativeText, informative);
        // The spoken text is the text when there is no detail, otherwise text plus "\n" plus
        // detail, as the box would be read aloud.
        QCOMPARE(seen.spoken, informative.isEmpty() ? text : text + "\n" + informative);
    }

    void lineBreaksInMessagesAreShownAsNewLines()
    {
        Seen seen;
        answerBox(&seen, click(QMessageBox::No));
        // The carriage returns in the question must reach the box as newlines: "\r\r" becomes
        // "\n\n" in the recorded text.
        QVERIFY(!AskYesNo("No more occurences found.\r\rDo you want to search again from the top?"));
        QCOMPARE(seen.text, QStringLiteral("No more occurences found.\n\nDo you want to search again from the top?"));
    }

    void noticeCaptionAndPlace()
    {
        Seen seen;
        answerBox(&seen, click(QMessageBox::Ok));
        // The third argument sets the caption of the notice.
        ShowMessageBox("m", "", "Own caption");
        QCOMPARE(seen.caption, QStringLiteral("Own caption"));

        // one coordinate below 0 is default placement, like -1, -1
        answerBox(&seen, click(QMessageBox::Ok));
        // Only y is non-negative here, yet the notice keeps its own caption as with default
        // placement.
        ShowMessageBox("m", "", "Own caption", -1, 5);
        QCOMPARE(seen.caption, QStringLiteral("Own caption"));

        // a placed notice carries the application title
        answerBox(&seen, click(QMessageBox::Ok));
        // With both coordinates at zero or above, the notice is placed at (40, 30) and shows the
        // application's display name instead of the caption passed.
        ShowMessageBox("m", "", "Own caption", 40, 30);
        QCOMPARE(seen.caption, QStringLiteral("Quillory"));
        QCOMPARE(seen.position, QPoint(40, 30));

        // Esc closes a notice
        answerBox(&seen, pressEscape);
        ShowMessageBox("m");
        // After Esc, no modal widget may still be active, which shows the notice closed rather
        // than ignoring the key.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void yesNoCancelResults_data()
    {
        QTest::addColumn<bool>("modern");
        // The QMessageBox standard button values used here are neither 0 nor 1, so the two small
        // values can stand for Esc and the close box without clashing.
        QTest::addColumn<int>("answer"); // a button, or 0 for Esc, 1 for the close box
        QTest::addColumn<int>("result");
        for (bool modern : {true, false}) {
            const QByteArray way = modern ? "modern " : "classic ";
            // AskYesNoCancel is expected to return 6 for Yes, 7 for No, and 2 for Cancel, Esc and
            // the close box alike, in both ways.
            QTest::newRow(way + "yes") << modern << int(QMessageBox::Yes) << 6;
            QTest::newRow(way + "no") << modern << int(QMessageBox::No) << 7;
            QTest::newRow(way + "cancel") << modern << int(QMessageBox::Cancel) << 2;
            QTest::newRow(way + "escape") << modern << 0 << 2;
            QTest::newRow(way + "close box") << modern << 1 << 2;
        }
    }
    void yesNoCancelResults()
    {
        QFETCH(bool, modern);
        QFETCH(int, answer);
        QFETCH(int, result);
        setTaskDialogsAvailable(modern);
        Seen seen;
        // The act chooses by the row's answer: 0 presses Esc, 1 closes the box as the close box
        // would, any other value clicks that standard button.
        answerBox(&seen, [answer](QMessageBox *box) {
            if (answer == 0)
                pressEscape(box);
            else if (answer == 1)
                box->close();
            else
                box->button(QMessageBox::StandardButton(answer))->click();
        });
        // The same result table must hold whether the modern or the classic box was shown.
        QCOMPARE(AskYesNoCancel("Which note?"), result);
    }

    void yesNoLeavesOnlyThroughItsButtonsUnlessCancelIsAllowed_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<bool>("allowCancel");
        QTest::addColumn<bool>("cancellable");
        QTest::newRow("modern") << true << false << false;
        QTest::newRow("modern, cancel allowed") << true << true << true;
        // In the classic way allowCancel has no effect: the box can only be left through its
        // buttons.
        QTest::newRow("classic ignores the flag") << false << true << false;
    }
    void yesNoLeavesOnlyThroughItsButtonsUnlessCancelIsAllowed()
    {
        QFETCH(bool, modern);
        QFETCH(bool, allowCancel);
        QFETCH(bool, cancellable);
        setTaskDialogsAvailable(modern);
        // Each row tries both ways out, Esc (way 0) and closing the window (way 1), on separate
        // boxes.
        for (int way = 0; way < 2; ++way) {
            bool stayedOpen = false;
            Seen seen;
            answerBox(&seen, [way, &stayedOpen](QMessageBox *box) {
                if (way == 0)
                    pressEscape(box);
                else
                    box->close();
                // If Esc or close was refused, the box is still visible; clicking Yes then ends
                // the modal loop so AskYesNo returns and the test can go on.
                stayedOpen = box->isVisible();
                if (stayedOpen)
                    box->button(QMessageBox::Yes)->click();
            });
            const bool yes = AskYesNo("Sure?", "", false, allowCancel);
            // A box that cannot be cancelled must have stayed open after Esc or close, and must
            // show no close box.
            QCOMPARE(stayedOpen, !cancellable);
            QCOMPARE(seen.closeBox, cancellable);
            // leaving without a button counts as No; otherwise Yes was clicked
            QCOMPARE(yes, !cancellable);
        }
    }

    // A notice shown at start-up, before the main window maps: when the window manager then
    // hands the focus to the main window, which the notice blocks, the notice takes it back (or
    // Return would answer nothing).
    void aNoticeTakesBackTheFocusFromTheWindowItBlocks_data()
    {
        QTest::addColumn<bool>("error");
        QTest::newRow("notice") << false;
        QTest::newRow("error") << true;
    }
    void aNoticeTakesBackTheFocusFromTheWindowItBlocks()
    {
        QFETCH(bool, error);
        QWidget main;
        main.setWindowTitle(QStringLiteral("main"));
        bool refocused = false;
        answerNextModal([&main, &refocused](QWidget *dialog) {
            // Waits until the notice itself is active before the main window appears, as at
            // start-up.
            QTRY_VERIFY(dialog->isActiveWindow());
            main.show();
            // Activating the blocked main window stands in for the window manager handing it the
            // focus when it maps.
            main.activateWindow(); // as the window manager does when the window maps
            QTRY_VERIFY(main.windowHandle() && main.windowHandle()->isExposed());
            // Waits up to 2000 ms for the notice to become active again; the outcome is only
            // recorded here so that the Ok click below always runs and ends the modal loop.
            refocused = QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }, 2000);
            qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
        });
        const QString text = QStringLiteral("The note file looks incomplete.");
        // Both ShowError and ShowMessageBox must take the focus back, one per data row.
        error ? ShowError(text) : ShowMessageBox(text);
        QVERIFY(refocused);
    }
};

QTEST_MAIN(MsgDialogsTest)
#include "tst_msgdialogs.moc"
