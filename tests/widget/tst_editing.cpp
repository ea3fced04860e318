// The editor menu on the main window: the current pane, the preparation, the shortcuts, the
// pane keys, date and time, the font commands and the link commands.
#include "app/mainform.h"
#include "editing/notefontdialog.h"
#include "richtext/richedit.h"
#include "settings/settingsstore.h"
#include "support/failingopener.h"
#include "support/testhome.h"
#include "support/urlrecorder.h"
#include "widgets/helpopener.h"
#include "widgets/helpwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QStringListModel>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QUrl>

namespace {

// Formats [start, start + length) of a pane with a style set, as typed formatting would.
void setStyle(TRichEdit *pane, int start, int length, unsigned char style)
{
    // Selects the range and applies the style bits to it, the same path as styling from the
    // keyboard.
    pane->setSelection(start, length);
    pane->setSelStyle(style);
}

// A cursor at position + 1 reports the format of the character before it, which is the one at
// position. The style bits are rebuilt from that format; any weight at or above Bold counts as
// bold.
unsigned char styleAt(TRichEdit *pane, int position)
{
    QTextCursor c(pane->document());
    c.setPosition(position + 1);
    const QTextCharFormat f = c.charFormat();
    unsigned char style = 0;
    if (f.fontWeight() >= QFont::Bold)
        style |= fontstyle::Bold;
    if (f.fontItalic())
        style |= fontstyle::Italic;
    if (f.fontUnderline())
        style |= fontstyle::Underline;
    if (f.fontStrikeOut())
        style |= fontstyle::StrikeOut;
    return style;
}

// Sends a key press straight to a pane; true when something took it (the pane's own
// editing marks keys it does not use as ignored).
bool pressTaken(QWidget *pane, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text = {})
{
    // Sends ShortcutOverride first, as real key delivery does, so the pane can claim the key
    // before shortcuts run. The override starts out ignored. Only the press's acceptance is
    // returned.
    QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
    override.ignore();
    QApplication::sendEvent(pane, &override);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(pane, &press);
    return press.isAccepted();
}

QStringList visibleItems(QMenu *menu)
{
    // Menu entries in order, with hidden actions dropped and separators shown as "-", so a test
    // can check what sits next to what.
    QStringList items;
    for (QAction *a : menu->actions())
        if (a->isVisible())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return items;
}

} // namespace

class EditingTest : public QObject {
    Q_OBJECT
private slots:
    // Each test starts with default settings. The locale is reset after each test because the date
    // test changes it.
    void init() { Settings = SettingsValues(); }
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void currentNoteFollowsMouseReleasesOnly()
    {
        TestHome home;
        Tnotesform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.CurrentNote, 1);
        // CurrentPane is set only when the editor menu is prepared, so a click alone leaves it
        // null.
        QVERIFY(!form.CurrentPane); // nothing prepared yet
        // Releasing a mouse button in a pane's viewport makes that pane the current note.
        QTest::mouseClick(form.notes2->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(form.CurrentNote, 2);
        form.notes1->setFocus(); // focus alone changes nothing
        QCOMPARE(form.CurrentNote, 2);
        // A middle-button release counts as well: any mouse release sets the current note.
        QTest::mouseClick(form.notes1->viewport(), Qt::MiddleButton, {}, QPoint(20, 10));
        QCOMPARE(form.CurrentNote, 1);
        QVERIFY(!form.CurrentPane);
        // Preparing the menu copies the pane of CurrentNote into CurrentPane.
        form.editorpopupPopup();
        QCOMPARE(form.CurrentPane, form.notes1);
        // kept until the next preparation
        form.notes1MouseUp(form.notes2);
        QCOMPARE(form.CurrentPane, form.notes1);
    }

    void commandsWithoutACurrentPaneDoNothing()
    {
        TestHome home;
        Tnotesform form;
        form.notes1->setSelText("kept");
        form.notes1->SelectAll();
        // Without a prepared CurrentPane, each command returns early. The clipboard text is not
        // pasted, the selected text is neither cut nor replaced, and the lower pane stays empty.
        QApplication::clipboard()->setText("pasted");
        form.Paste1Click();
        form.Cut1Click();
        form.DateAndTime(form.dateitem);
        form.usedeffontClick();
        QCOMPARE(form.notes1->Text(), QStringLiteral("kept"));
        QVERIFY(!form.notes2->holdsText());
    }

    void preparationFollowsTheCurrentPane()
    {
        TestHome home;
        Tnotesform form;
        form.notes1->setSelText("upper john@example.org");
        // Start 6 skips "upper " and length 16 covers the whole address, so the upper pane's
        // selection is a mail address.
        form.notes1->setSelection(6, 16);
        form.CurrentNote = 2; // the lower pane is empty
        // Preparing for the empty lower pane disables the commands that need text and hides the
        // link items. Everything else stays enabled and visible.
        form.editorpopupPopup();
        QCOMPARE(form.CurrentPane, form.notes2);
        for (QAction *a : {form.Undo1, form.Clearnote, form.clearrecycle, form.Copy1, form.Cut1, form.deleterec,
                           form.SelectAll1, form.saveselas})
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        for (QAction *a : {form.sendemail, form.openurl, form.shelldiv, form.replaceitem})
            QVERIFY2(!a->isVisible(), qPrintable(a->text()));
        for (QAction *a : {form.dateitem, form.timeitem, form.savenote, form.finditem, form.Paste1, form.fontchange,
                           form.usedeffont, form.options, form.backupitem, form.help, form.about, form.Close3})
            QVERIFY2(a->isEnabled() && a->isVisible(), qPrintable(a->text()));

        form.CurrentNote = 1;
        // With the address selected in the upper pane, the e-mail item and its separator appear,
        // and the web item stays hidden.
        form.editorpopupPopup();
        for (QAction *a : {form.Undo1, form.Clearnote, form.clearrecycle, form.Copy1, form.Cut1, form.deleterec,
                           form.SelectAll1, form.saveselas})
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        QVERIFY(form.sendemail->isVisible());
        QVERIFY(!form.openurl->isVisible());
        QVERIFY(form.shelldiv->isVisible());

        // "upper" is no link, so both link items and the separator go away.
        form.notes1->setSelection(0, 5);
        form.editorpopupPopup();
        QVERIFY(!form.sendemail->isVisible());
        QVERIFY(!form.shelldiv->isVisible());
        // with the link items hidden, "Cut" follows "&Find" directly
        const QStringList items = visibleItems(form.editorpopup);
        QCOMPARE(items.mid(items.indexOf("&Find"), 2), QStringList({"&Find", "Cut"}));
    }

    void menuShortcutsActOnTheCurrentPaneAndStyleKeysOnTheFocusedOne()
    {
        TestHome home;
        Tnotesform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.notes1->setSelText("upper");
        form.notes2->setSelText("lower");
        // The click makes the upper pane current. Moving the focus to the lower pane afterwards
        // does not change that.
        QTest::mouseClick(form.notes1->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        form.notes2->setFocus(); // as with Tab: the current note stays the upper one
        form.notes2->SelectAll();
        QApplication::clipboard()->setText("clip ");
        form.notes1->setSelStart(0);

        // Ctrl+V pressed in the lower pane is taken by the menu's shortcut. It prepares the menu
        // for the current upper pane and pastes at that pane's caret, position 0.
        QVERIFY(pressTaken(form.notes2, Qt::Key_V, Qt::ControlModifier));
        QCOMPARE(form.CurrentPane, form.notes1); // prepared first
        QCOMPARE(form.notes1->Text(), QStringLiteral("clip upper"));
        QCOMPARE(form.notes2->Text(), QStringLiteral("lower"));

        // Ctrl+B is not a menu shortcut but a pane key. It styles the focused lower pane's
        // selection and leaves the upper pane and the text alone.
        QTest::keyClick(form.notes2, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(styleAt(form.notes2, 0), fontstyle::Bold);
        QCOMPARE(styleAt(form.notes1, 0), 0);
        QCOMPARE(form.notes2->Text(), QStringLiteral("lower"));
    }

    void disabledShortcutLeavesTheKeyToTheFocusedPane()
    {
        TestHome home;
        Tnotesform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.notes2->setSelText("lower");
        form.CurrentNote = 1; // empty: its "Select All" is disabled
        form.notes2->setFocus();
        // With the menu's Select All disabled, Ctrl+A falls through to the focused lower pane,
        // which selects its 5 characters.
        QTest::keyClick(form.notes2, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(!form.SelectAll1->isEnabled());
        QCOMPARE(form.notes2->SelLength(), 5); // the pane's own Ctrl+A

        // Once the upper pane has text, the enabled menu action takes Ctrl+A and selects in the
        // current upper pane. The lower pane's caret stays with nothing selected.
        form.notes1->setSelText("upper");
        form.notes2->setSelStart(0);
        QTest::keyClick(form.notes2, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(form.notes1->SelLength(), 5);
        QCOMPARE(form.notes2->SelLength(), 0);

        // Ctrl+C with nothing selected in the current pane is not the menu's
        form.notes1->setSelStart(0);
        form.notes2->SelectAll();
        QApplication::clipboard()->clear();
        // The menu's Copy is disabled because the current upper pane has no selection. The key
        // reaches the lower pane, whose own copy puts its selection on the clipboard.
        QTest::keyClick(form.notes2, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("lower"));
    }

    void hiddenReplaceShortcutIsTakenWithoutEffect()
    {
        TestHome home;
        Tnotesform form;
        form.notes1->setSelText("text");
        form.notes1->setModified(false);
        QVERIFY(!form.replaceitem->isVisible());
        // The replace item is hidden, yet its Ctrl+R shortcut is still accepted. The menu is
        // prepared for the pane, but neither the text nor the modified flag changes.
        QVERIFY(pressTaken(form.notes1, Qt::Key_R, Qt::ControlModifier, QStringLiteral("\x12")));
        QCOMPARE(form.CurrentPane, form.notes1);
        QCOMPARE(form.notes1->Text(), QStringLiteral("text"));
        QVERIFY(!form.notes1->Modified());
        // a key the menu does not own is left to the pane
        QVERIFY(!pressTaken(form.notes1, Qt::Key_F12, Qt::NoModifier));
    }

    void editingCommandsOnTheCurrentPane()
    {
        TestHome home;
        Tnotesform form;
        form.notes1->setSelText("one two");
        form.CurrentNote = 1;
        form.editorpopupPopup();
        // Selects " two", characters 3 to 6, so the cut leaves "one" and undo puts it back.
        form.notes1->setSelection(3, 4);
        form.Cut1Click();
        QCOMPARE(form.notes1->Text(), QStringLiteral("one"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral(" two"));
        form.Undo1Click();
        QCOMPARE(form.notes1->Text(), QStringLiteral("one two"));
        form.SelectAll1Click();
        QCOMPARE(form.notes1->SelLength(), 7);
        form.Copy1Click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one two"));

        // paste into the current pane, which need not have the focus
        form.CurrentNote = 2;
        form.editorpopupPopup();
        form.notes1->setFocus();
        form.Paste1Click();
        QCOMPARE(form.notes2->Text(), QStringLiteral("one two"));

        // paste as plain text, beside Paste, on Ctrl+Shift+V: the text alone
        QCOMPARE(form.pasteplain->text(), QStringLiteral("Paste as plain text"));
        QCOMPARE(form.pasteplain->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
        // The clipboard takes ownership of the mime data, which offers both HTML and plain text
        // versions of the same word.
        auto *rich = new QMimeData;
        rich->setHtml(QStringLiteral("<b>bold</b>"));
        rich->setText(QStringLiteral("bold"));
        QApplication::clipboard()->setMimeData(rich);
        form.pasteplainClick();
        // Only the plain text arrives, appended at the lower pane's caret after the earlier paste,
        // and without the bold.
        QCOMPARE(form.notes2->Text(), QStringLiteral("one twobold"));
        QTextCursor last(form.notes2->document());
        last.movePosition(QTextCursor::End);
        QVERIFY(last.charFormat().fontWeight() != QFont::Bold);
    }

    // Each row styles the first 5 characters with firstStyle and the last 5 with restStyle, then
    // presses the key over the whole selection. In every row the result equals the first part's
    // style with the key's bit flipped, written over all ten characters. For example, in row two
    // Italic with Bold flipped gives Bold|Italic.
    void styleKeysWriteTheWholeReportedSet_data()
    {
        QTest::addColumn<int>("firstStyle");
        QTest::addColumn<int>("restStyle");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        using namespace fontstyle;
        QTest::newRow("bold reported: bold off, italic as reported") << int(Bold) << int(Italic) << int(Qt::Key_B) << 0;
        QTest::newRow("not bold reported: bold everywhere, italic uniform")
            << int(Italic) << int(Bold) << int(Qt::Key_B) << int(Bold | Italic);
        QTest::newRow("italic on, strike-out kept") << int(StrikeOut) << 0 << int(Qt::Key_I) << int(Italic | StrikeOut);
        QTest::newRow("underline off") << int(Underline | Bold) << 0 << int(Qt::Key_U) << int(Bold);
    }
    void styleKeysWriteTheWholeReportedSet()
    {
        QFETCH(int, firstStyle);
        QFETCH(int, restStyle);
        QFETCH(int, key);
        QFETCH(int, result);
        TestHome home;
        Tnotesform form;
        TRichEdit *pane = form.notes2;
        pane->setSelText("first rest");
        setStyle(pane, 0, 5, firstStyle);
        setStyle(pane, 5, 5, restStyle);
        pane->SelectAll();
        // The text is the control code a Ctrl+letter press carries: the letter's place in the
        // alphabet, so Key_B gives 2. The key must be taken.
        QVERIFY(pressTaken(pane, Qt::Key(key), Qt::ControlModifier, QString(QChar(key - Qt::Key_A + 1))));
        // All ten characters carry the same resulting set, and the text stays the same.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(int(styleAt(pane, i)), result);
        QCOMPARE(pane->Text(), QStringLiteral("first rest"));
    }

    void theSelectionStaysInSightWhileTheMenuIsOpen()
    {
        TestHome home;
        Tnotesform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        TRichEdit *pane = form.notes1;
        pane->setFocus();
        pane->setSelText("https://example.org");
        pane->SelectAll();
        // True when the inactive highlight equals the active one, meaning the selection stays
        // painted while the pane has no focus.
        const auto selectionShown = [pane] {
            return pane->palette().color(QPalette::Inactive, QPalette::Highlight) ==
                   pane->palette().color(QPalette::Active, QPalette::Highlight);
        };
        QVERIFY(!selectionShown()); // hidden while another window has the focus

        // A right-click delivered to the viewport opens the editor menu. While it is open, the
        // selection is drawn and the selected text is kept.
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(20, 10));
        QApplication::sendEvent(pane->viewport(), &rightClick);
        QTRY_VERIFY(form.editorpopup->isVisible());
        QVERIFY(selectionShown());
        QCOMPARE(pane->SelText(), QStringLiteral("https://example.org"));

        // Closing the menu hands the focus back to the pane and hides the inactive highlight
        // again.
        form.editorpopup->close();
        QTRY_VERIFY(pane->hasFocus());
        QVERIFY(!selectionShown());
        // the same the next time the menu opens
        form.editorpopup->popup(QPoint(10, 10));
        QTRY_VERIFY(selectionShown());
        // Hiding restores the palette at once, without waiting for focus to come back.
        form.editorpopup->hide();
        QVERIFY(!selectionShown());
    }

    void ctrlBThenTypingTypesBold()
    {
        TestHome home;
        Tnotesform form;
        QTest::keyClicks(form.notes1, "plain ");
        // With nothing selected, Ctrl+B sets the typing format, so only what is typed afterwards
        // is bold.
        QTest::keyClick(form.notes1, Qt::Key_B, Qt::ControlModifier);
        QTest::keyClicks(form.notes1, "bold");
        QCOMPARE(form.notes1->Text(), QStringLiteral("plain bold"));
        // Position 2 is inside "plain" and position 8 inside "bold".
        QCOMPARE(styleAt(form.notes1, 2), 0);
        QCOMPARE(styleAt(form.notes1, 8), fontstyle::Bold);
    }

    void altBTogglesBulletsAndTheIndent()
    {
        TestHome home;
        Tnotesform form;
        TRichEdit *pane = form.notes1;
        pane->setSelText("item");
        // Alt+B turns bullets on, raises the indent to 10, and types no letter.
        QVERIFY(pressTaken(pane, Qt::Key_B, Qt::AltModifier, "b"));
        QCOMPARE(pane->ParagraphNumbering(), Numbering::Bullet);
        QCOMPARE(pane->ParagraphLeftIndent(), 10.0);
        QCOMPARE(pane->Text(), QStringLiteral("item")); // no letter typed
        // A second Alt+B removes the bullet and resets the indent to 0.
        QVERIFY(pressTaken(pane, Qt::Key_B, Qt::AltModifier, "b"));
        QCOMPARE(pane->ParagraphNumbering(), Numbering::None);
        QCOMPARE(pane->ParagraphLeftIndent(), 0.0);
        // a deeper indent is kept when bullets come on
        pane->setParagraphLeftIndent(20);
        // An indent of 20 is already past 10 and stays when bullets come back.
        QVERIFY(pressTaken(pane, Qt::Key_B, Qt::AltModifier, "b"));
        QCOMPARE(pane->ParagraphLeftIndent(), 20.0);
        // Alt with Shift is not the bullet key
        pressTaken(pane, Qt::Key_B, Qt::AltModifier | Qt::ShiftModifier, "B");
        QCOMPARE(pane->ParagraphNumbering(), Numbering::Bullet);
    }

    // Each row gives a start size and the size after one and after two presses. The limits are 4
    // and 30: 29 goes to 30 and stays there, 5 goes to 4 and stays there.
    void altPlusAndMinusStepTheSizeWithinLimits_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("once");
        QTest::addColumn<int>("twice");
        QTest::newRow("equals key up to 30") << 29 << int(Qt::Key_Equal) << int(Qt::AltModifier) << 30 << 30;
        QTest::newRow("keypad plus") << 12 << int(Qt::Key_Plus) << int(Qt::AltModifier | Qt::KeypadModifier) << 13
                                     << 14;
        QTest::newRow("minus down to 4") << 5 << int(Qt::Key_Minus) << int(Qt::AltModifier) << 4 << 4;
        QTest::newRow("keypad minus") << 10 << int(Qt::Key_Minus) << int(Qt::AltModifier | Qt::KeypadModifier) << 9
                                      << 8;
    }
    void altPlusAndMinusStepTheSizeWithinLimits()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, once);
        QFETCH(int, twice);
        TestHome home;
        Tnotesform form;
        TRichEdit *pane = form.notes1;
        pane->setSelText("sized");
        pane->SelectAll();
        pane->setSelSize(start);
        // The typed text matches the key, as a real press would carry it.
        const QString typed = key == Qt::Key_Minus ? "-" : key == Qt::Key_Plus ? "+" : "=";
        QVERIFY(pressTaken(pane, Qt::Key(key), Qt::KeyboardModifiers(modifiers), typed));
        QCOMPARE(pane->SelAttributes().size, once);
        QVERIFY(pressTaken(pane, Qt::Key(key), Qt::KeyboardModifiers(modifiers), typed)); // taken at the limit too
        QCOMPARE(pane->SelAttributes().size, twice);
        QCOMPARE(pane->Text(), QStringLiteral("sized"));
    }

    void dateAndTimeUseTheLocalesShortFormats()
    {
        TestHome home;
        // The German locale's short formats are dd.MM.yy and HH:mm, so the test builds the
        // expected strings in those patterns.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Tnotesform form;
        form.notes1->setSelText("on XX at ");
        // Selects "XX" at 3 so the inserted date replaces it.
        form.notes1->setSelection(3, 2);
        QTest::keyClick(form.notes1, Qt::Key_D, Qt::ControlModifier);
        const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yy"));
        QCOMPARE(form.notes1->Text(), "on " + date + " at ");
        QCOMPARE(form.notes1->SelStart(), 3 + date.size()); // the caret after it
        form.notes1->setSelStart(form.notes1->Text().size());
        // The time is read before and after the key, so a minute turning over between the readings
        // still matches one of them.
        const QString before = QTime::currentTime().toString(QStringLiteral("HH:mm"));
        QTest::keyClick(form.notes1, Qt::Key_T, Qt::ControlModifier);
        const QString after = QTime::currentTime().toString(QStringLiteral("HH:mm"));
        const QString text = form.notes1->Text();
        QVERIFY2(text == "on " + date + " at " + before || text == "on " + date + " at " + after, qPrintable(text));
    }

    void fontCommandAppliesTheDialogsChoiceToTheWholeSelection()
    {
        TestHome home;
        Tnotesform form;
        TRichEdit *pane = form.notes1;
        pane->setSelText("mixed text");
        setStyle(pane, 0, 5, fontstyle::Italic);
        pane->setSelection(0, 10);
        form.CurrentNote = 1;
        form.editorpopupPopup();

        // Cancel, or Esc wherever the focus is, changes nothing
        answerNextModal([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
        form.fontchangeClick();
        QCOMPARE(int(styleAt(pane, 0)), int(fontstyle::Italic));
        bool closedByEscape = false;
        // Escape in the picker's line edit must close the whole dialog. The fallback reject keeps
        // the test from hanging if it does not.
        answerNextModal([&closedByEscape](QWidget *dialog) {
            auto *fonts = qobject_cast<NoteFontDialog *>(dialog);
            QTest::keyClick(fonts->fontPicker->findChild<QLineEdit *>(), Qt::Key_Escape);
            closedByEscape = !fonts->isVisible();
            if (!closedByEscape)
                fonts->reject();
        });
        form.fontchangeClick();
        QVERIFY(closedByEscape);
        QCOMPARE(int(styleAt(pane, 0)), int(fontstyle::Italic));
        // Enter in the picker's fields is the dialog's OK, not the end of the picker alone.
        bool closedByEnter = false;
        // Return in the picker's list accepts the dialog. With nothing changed, OK leaves the
        // text's italic as it was.
        answerNextModal([&closedByEnter](QWidget *dialog) {
            auto *fonts = qobject_cast<NoteFontDialog *>(dialog);
            QListView *list = fonts->fontPicker->findChild<QListView *>();
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Return);
            closedByEnter = !fonts->isVisible() && fonts->result() == QDialog::Accepted;
            if (!closedByEnter)
                fonts->reject();
        });
        form.fontchangeClick();
        QVERIFY(closedByEnter);
        QCOMPARE(int(styleAt(pane, 0)), int(fontstyle::Italic)); // unchanged: nothing was changed

        TextAttributes shown;
        QString family; // one this machine has in bold
        // Picks the last listed family, other than the current one, that has a Bold style, so the
        // change of family is visible.
        for (const QString &f : QFontDatabase::families())
            if (f != pane->SelAttributes().name && QFontDatabase::styles(f).contains("Bold"))
                family = f;
        QVERIFY(!family.isEmpty());
        const TextAttributes chosen{family, 14, fontstyle::Bold | fontstyle::Underline, QColor(0x80, 0, 0)};
        answerNextModal([&shown, chosen](QWidget *dialog) {
            auto *fonts = qobject_cast<NoteFontDialog *>(dialog);
            QVERIFY(fonts);
            // Records what the dialog started from: size 10 and the italic of the selection's
            // first part.
            shown = fonts->attributes();
            fonts->setAttributes(chosen);
            fonts->accept();
        });
        form.fontchangeClick();
        QCOMPARE(shown.size, 10);
        QCOMPARE(int(shown.style), int(fontstyle::Italic));
        // The dialog may adjust the chosen attributes when it shows them. The pane is compared
        // with what a fresh dialog returns for the same choice, not with the choice itself.
        const TextAttributes picked = [&] {
            NoteFontDialog probe;
            probe.setAttributes(chosen);
            return probe.attributes();
        }();
        // Position 0 lies in the formerly italic part and 7 in the plain part; both now carry the
        // picked attributes.
        for (int i : {0, 7}) {
            pane->setSelection(i, 1);
            QCOMPARE(pane->SelAttributes(), picked);
        }
        QCOMPARE(picked.name, family);
        QCOMPARE(picked.size, 14);
        QCOMPARE(int(picked.style), int(fontstyle::Bold | fontstyle::Underline));
        QCOMPARE(picked.color, QColor(0x80, 0, 0));
        QCOMPARE(pane->DefAttributes().size, 10); // the default font stays
    }

    void fontDialogOffersAndAcceptsOnlyFourToThirtyPoints()
    {
        NoteFontDialog dialog;
        dialog.show();
        QListView *sizes = nullptr;
        // The size list is found as the list view whose model holds "12".
        for (QListView *list : dialog.fontPicker->findChildren<QListView *>())
            if (auto *model = qobject_cast<QStringListModel *>(list->model());
                model && model->stringList().contains("12"))
                sizes = list;
        QVERIFY(sizes);
        // Every size the notes allow, and only those, whatever the family's own list holds.
        QStringList allowed;
        for (int size = 4; size <= 30; ++size)
            allowed << QString::number(size);
        // For every family the size list is exactly 4 to 30, 27 entries, none hidden, with 13 as
        // the current row.
        for (const char *family : {"DejaVu Serif", "Liberation Mono", "Sans Serif"}) {
            dialog.setAttributes({QLatin1String(family), 13, 0, QColor(Qt::black)});
            QTRY_COMPARE(qobject_cast<QStringListModel *>(sizes->model())->stringList(), allowed);
            for (int row = 0; row < allowed.size(); ++row)
                QVERIFY(!sizes->isRowHidden(row));
            QCOMPARE(sizes->currentIndex().data().toString(), QStringLiteral("13"));
            QCOMPARE(dialog.attributes().size, 13);
        }
        // Picking a size in the list takes that size.
        sizes->setCurrentIndex(sizes->model()->index(0, 0));
        QCOMPARE(dialog.attributes().size, 4);
        // Size 40 is over the limit. Accepting shows the refusal message, and the dialog stays
        // open.
        dialog.setAttributes({QStringLiteral("Arial"), 40, 0, QColor(Qt::black)});
        QString refusal;
        answerNextModal([&refusal](QWidget *box) {
            refusal = static_cast<QMessageBox *>(box)->text();
            static_cast<QMessageBox *>(box)->accept();
        });
        dialog.accept();
        QCOMPARE(refusal, NoteFontDialog::sizeLimitMessage());
        QVERIFY(dialog.isVisible());
        // 30 is the upper limit and is accepted; the dialog closes with Accepted.
        dialog.setAttributes({QStringLiteral("Arial"), 30, 0, QColor(Qt::black)});
        dialog.accept();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void fontDialogStartsFromTheTextsStyleAndOkAloneChangesNothing_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("style");
        // Families whose style entries have names of their own (Book, Oblique, Condensed …), one
        // with no style entries at all (Sans Serif), and fonts this machine may lack.
        const unsigned char styles[] = {0, fontstyle::Bold, fontstyle::Italic, fontstyle::Bold | fontstyle::Italic,
                                        fontstyle::Underline | fontstyle::StrikeOut};
        // Six families times five styles give 30 rows.
        for (const char *family :
             {"DejaVu Serif", "DejaVu Sans", "Liberation Sans", "Sans Serif", "Arial", "Quillory Missing Font"})
            for (unsigned char style : styles)
                QTest::addRow("%s %d", family, int(style)) << QString::fromLatin1(family) << int(style);
    }
    void fontDialogStartsFromTheTextsStyleAndOkAloneChangesNothing()
    {
        QFETCH(QString, family);
        QFETCH(int, style);
        NoteFontDialog dialog;
        const TextAttributes given{family, 11, static_cast<unsigned char>(style), QColor(0x12, 0x34, 0x56)};
        dialog.setAttributes(given);
        QCoreApplication::processEvents();
        const QFont shown = dialog.fontPicker->currentFont();
        const QString shownFamily = shown.family();
        bool hasStyle = false;
        // The picker's bold and italic are checked only when the shown family has a style entry
        // with that combination.
        for (const QString &entry : QFontDatabase::styles(shownFamily))
            hasStyle |= QFontDatabase::bold(shownFamily, entry) == bool(style & fontstyle::Bold) &&
                        QFontDatabase::italic(shownFamily, entry) == bool(style & fontstyle::Italic);
        if (hasStyle) { // the picker shows the text's own style, not a neighbour of it
            QCOMPARE(shown.bold(), bool(style & fontstyle::Bold));
            QCOMPARE(shown.italic(), bool(style & fontstyle::Italic));
        }
        // Showing the attributes and reading them back gives the same values unchanged, whatever
        // the picker displayed.
        QCOMPARE(dialog.attributes(), given);

        // A change of one attribute changes that one only.
        for (QCheckBox *box : dialog.fontPicker->findChildren<QCheckBox *>())
            if (box->text().remove('&') == QStringLiteral("Underline"))
                box->click();
        TextAttributes expected = given;
        expected.style ^= fontstyle::Underline;
        QCOMPARE(dialog.attributes(), expected);
    }

    void pickingAnotherFamilyKeepsTheStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("regular") << 0;
        QTest::newRow("bold") << int(fontstyle::Bold);
        QTest::newRow("bold italic") << int(fontstyle::Bold | fontstyle::Italic);
    }
    void pickingAnotherFamilyKeepsTheStyle()
    {
        // DejaVu Serif names its regular style "Book" and lists Condensed and Italic styles
        // beside it: the picker alone would take an italic one.
        QFETCH(int, style);
        const QString family = QStringLiteral("DejaVu Serif");
        // The family must be installed for the test to mean anything, so otherwise it is skipped.
        if (!QFontDatabase::families().contains(family))
            QSKIP("DejaVu Serif is not installed (fonts-dejavu-core)");
        NoteFontDialog dialog;
        dialog.show();
        // Starts from another family with the style under test, then picks this family in the
        // list.
        dialog.setAttributes(
            {QStringLiteral("Liberation Mono"), 12, static_cast<unsigned char>(style), QColor(Qt::black)});
        QListView *families = nullptr;
        for (QListView *list : dialog.fontPicker->findChildren<QListView *>())
            if (auto *model = qobject_cast<QStringListModel *>(list->model());
                model && model->stringList().contains(family))
                families = list;
        QVERIFY(families);
        const auto *model = qobject_cast<QStringListModel *>(families->model());
        families->setCurrentIndex(model->index(model->stringList().indexOf(family)));
        QTRY_COMPARE(dialog.fontPicker->currentFont().family(), family);
        // Waited for, because the picker updates after the family change. The style must come
        // through unchanged, and the size 12 must remain.
        QTRY_COMPARE(int(dialog.attributes().style), style);
        QCOMPARE(dialog.fontPicker->currentFont().italic(), bool(style & fontstyle::Italic));
        QCOMPARE(dialog.attributes().name, family);
        QCOMPARE(dialog.attributes().size, 12);
    }

    void fontDialogKeepsAMissingFontsNameUnlessAnotherIsPicked()
    {
        NoteFontDialog dialog;
        dialog.setAttributes({QStringLiteral("Quillory Missing Font"), 12, 0, QColor(Qt::black)});
        // The picker falls back to an installed family, but changing only the colour keeps the
        // requested name in the attributes.
        QVERIFY(dialog.fontPicker->currentFont().family() != QStringLiteral("Quillory Missing Font"));
        dialog.colorBox->setCurrentIndex(dialog.colorBox->findText("Red"));
        TextAttributes chosen = dialog.attributes();
        QCOMPARE(chosen.name, QStringLiteral("Quillory Missing Font"));
        QCOMPARE(chosen.color, QColor(Qt::red));
        // Takes the first family, or the last when the first is the one shown, so the pick is a
        // real change. The name then follows the picker.
        const QString other = QFontDatabase::families().constFirst() == dialog.fontPicker->currentFont().family()
                                  ? QFontDatabase::families().constLast()
                                  : QFontDatabase::families().constFirst();
        dialog.fontPicker->setCurrentFont(QFont(other));
        QCOMPARE(dialog.attributes().name, other);
    }

    void useDefaultFontResetsCharactersAndSpacingButKeepsBulletsAndIndents()
    {
        TestHome home;
        Tnotesform form;
        TRichEdit *pane = form.notes2;
        // Positions 0 and 8 land in the words before and after the break.
        pane->setSelText("first\rsecond");
        pane->SelectAll();
        pane->setSelAttributes({QStringLiteral("Courier New"), 20, fontstyle::Bold, QColor(Qt::red)});
        pane->setParagraphNumbering(Numbering::Bullet);
        // A bottom margin of 12 and 200% line height are merged into the selected blocks.
        QTextBlockFormat spaced;
        spaced.setBottomMargin(12);
        spaced.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
        pane->textCursor().mergeBlockFormat(spaced);
        // The pane's defaults and indent are recorded before the command, for comparison after it.
        const TextAttributes defaults = pane->DefAttributes();
        const double indent = pane->ParagraphLeftIndent();

        form.CurrentNote = 2;
        form.editorpopupPopup();
        // Characters go back to the default attributes, and spacing goes to 0 margin and single
        // height. Each block keeps its list, and the indent is unchanged.
        form.usedeffontClick();

        for (int i : {0, 8}) {
            pane->setSelection(i, 1);
            QCOMPARE(pane->SelAttributes(), defaults);
        }
        for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.blockFormat().bottomMargin(), 0.0);
            QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::SingleHeight));
            QVERIFY(block.textList());
        }
        QCOMPARE(pane->ParagraphLeftIndent(), indent);
        QCOMPARE(pane->DefAttributes(), defaults);
    }

    // Each row gives the selection, which link item is visible, and the URL handed to the desktop.
    // An empty URL means the link is refused with a message.
    void linkItemsOpenTheSelectionThroughTheDesktop_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("url");
        QTest::addColumn<QString>("opened");
        QTest::newRow("address") << "\"john@example.org\"" << true << false << "mailto:john@example.org";
        QTest::newRow("mailto address") << "mailto:ann@example.org" << true << false << "mailto:ann@example.org";
        QTest::newRow("web address without scheme") << "www.example.org" << false << true << "http://www.example.org";
        QTest::newRow("https") << "https://example.org/a" << false << true << "https://example.org/a";
        // A www inside a local path, a file URL or another scheme is still offered as a web item,
        // but it is refused.
        QTest::newRow("www inside a local path is not opened") << "/tmp/www.site/run.sh" << false << true << "";
        QTest::newRow("other scheme with www is not opened") << "javascript:www.x" << false << true << "";
        QTest::newRow("file url with www is not opened") << "file:///tmp/www.x" << false << true << "";
    }
    void linkItemsOpenTheSelectionThroughTheDesktop()
    {
        QFETCH(QString, text);
        QFETCH(bool, email);
        QFETCH(bool, url);
        QFETCH(QString, opened);
        TestHome home;
        UrlRecorder recorder; // nothing real opens
        Tnotesform form;
        form.notes2->setSelText(text);
        form.notes2->SelectAll();
        form.CurrentNote = 2;
        form.editorpopupPopup();
        QCOMPARE(form.sendemail->isVisible(), email);
        QCOMPARE(form.openurl->isVisible(), url);
        // A target that is not opened is not passed over in silence.
        QString told;
        // A handler is queued only when a refusal message is expected, so accepted links run
        // without one.
        if (opened.isEmpty())
            answerNextModal([&told](QWidget *box) {
                told = static_cast<QMessageBox *>(box)->text();
                static_cast<QMessageBox *>(box)->accept();
            });
        if (email)
            form.sendemailClick();
        else
            form.openurlClick();
        if (opened.isEmpty()) {
            QVERIFY(recorder.urls.isEmpty());
            QCOMPARE(told, QStringLiteral("This web address could not be opened"));
        } else {
            QCOMPARE(recorder.urls, QList<QUrl>({QUrl(opened)}));
        }
        // Opening or refusing never edits the selected text.
        QCOMPARE(form.notes2->Text(), text); // the pane is never changed
    }

    void linkItemsTellWhenNoProgramOpensTheLink_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("told");
        QTest::newRow("mail") << "ann@example.org"
                              << "No e-mail could be started to this address";
        QTest::newRow("web") << "https://example.org/"
                             << "This web address could not be opened";
    }
    void linkItemsTellWhenNoProgramOpensTheLink()
    {
        // The desktop's opener is there but has nothing to open the link with.
        QFETCH(QString, text);
        QFETCH(QString, told);
        TestHome home;
        // The opener records each call and holds its answer until release(), then reports failure.
        // That lets the test see the window carry on before the answer comes.
        FailingOpener opener;
        Tnotesform form;
        form.notes1->setSelText(text);
        form.notes1->SelectAll();
        form.editorpopupPopup();
        QString shown, detail;
        // A longer 20000 ms wait for the message, because it appears only after the asynchronous
        // answer.
        answerNextModal(
            [&shown, &detail](QWidget *box) {
                shown = static_cast<QMessageBox *>(box)->text();
                detail = static_cast<QMessageBox *>(box)->informativeText();
                static_cast<QMessageBox *>(box)->accept();
            },
            20000);
        if (form.sendemail->isVisible())
            form.sendemailClick();
        else
            form.openurlClick();
        // The window goes on while the opener has not answered.
        QTRY_COMPARE(opener.calls().size(), 1);
        QVERIFY(opener.calls().constFirst().contains(text));
        // No message yet, because the opener has not answered.
        QVERIFY(shown.isEmpty());
        opener.release();
        QTRY_COMPARE(shown, told);
        // The informative text names the link and the opener's reason.
        QVERIFY2(detail.contains(text), qPrintable(detail));
        QVERIFY2(detail.contains(QStringLiteral("no method available")), qPrintable(detail));
    }

    void helpShowsItsOwnWindowWhenTheOpenerFails()
    {
        TestHome home;
        const QString page = home.path() + QStringLiteral("/help.html");
        writeFile(page, "<html><body><h1>Quillory help</h1></body></html>");
        FailingOpener opener;
        QWidget owner;
        // OpenHelpPage tries the desktop opener first. A HelpWindow child of owner is created and
        // shown only after that attempt fails.
        OpenHelpPage(page, owner);
        QTRY_COMPARE(opener.calls().size(), 1);
        QVERIFY(!owner.findChild<HelpWindow *>());
        opener.release();
        QTRY_VERIFY(owner.findChild<HelpWindow *>() && owner.findChild<HelpWindow *>()->isVisible());
    }
};

QTEST_MAIN(EditingTest)
#include "tst_editing.moc"
