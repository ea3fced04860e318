// The program without a mouse and with a screen reader: F6 between the notes, the note menu
// from the keyboard, and the names and roles assistive technology is given.
#include "app/mainform.h"
#include "editing/notekeyboard.h"
#include "editing/whichnotedialog.h"
#include "richtext/richedit.h"
#include "settings/settingsstore.h"
#include "support/testhome.h"
#include "support/urlrecorder.h"
#include "widgets/aboutform.h"
#include "widgets/colorbutton.h"
#include "widgets/dialogfocus.h"
#include "widgets/urllabel.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOption>
#include <QTextBlock>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// Returns Qt's accessible interface for the object, or stops the whole test run with qFatal if
// there is none, so callers can use the result without a null check.
QAccessibleInterface *accessible(QObject *object)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    if (!face)
        qFatal("no accessible interface for %s", object->metaObject()->className());
    return face;
}

// The name a screen reader would announce for the object.
QString nameOf(QObject *object)
{
    return accessible(object)->text(QAccessible::Name);
}

// Whether a menu opened at this point: its top left corner there, or moved up as far as it
// had to be to fit on the screen.
bool openedAt(const QMenu &menu, const QPoint &point)
{
    // The horizontal position must match exactly; only a vertical shift is allowed for.
    if (menu.x() != point.x())
        return false;
    const QRect screen = menu.screen()->geometry();
    // A menu higher than the point passes only if its bottom is within 8 pixels of the screen's
    // bottom. For example, with the screen's bottom at 1079, the point at y 1000 and a 300-pixel
    // menu, the menu is moved up to y 779, its bottom is 1078, which is at least 1071, so it
    // counts as opened at the point.
    return menu.y() == point.y() || (menu.y() < point.y() && menu.geometry().bottom() >= screen.bottom() - 8);
}

// A shown main window whose notes hold text, the upper one with the focus.
struct Window {
    // Declared before the form, so it is built before the form and destroyed after it.
    TestHome home;
    Tnotesform form;
    Window()
    {
        form.show();
        // Focus checks such as hasFocus only hold in the active window, so the tests that follow
        // depend on this wait.
        if (!QTest::qWaitForWindowActive(&form))
            qFatal("the main window did not become active");
        // The notes start empty, so each one holds exactly this text, which the tests later
        // compare with Text().
        form.notes1->setSelText(QStringLiteral("upper note text"));
        form.notes2->setSelText(QStringLiteral("lower note"));
        // The upper note starts with the focus, and the tests expect CurrentNote to be 1 at this
        // point.
        form.notes1->setFocus();
    }
};

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test function; resetting the shared Settings keeps a value
    // changed by one test from reaching the next.
    void init() { Settings = SettingsValues(); }

    // The form is never shown here: names and roles are read from widgets that are not on screen.
    void notesAreNamedEditableText()
    {
        TestHome home;
        Tnotesform form;
        const QList<QPair<TRichEdit *, QString>> panes = {{form.notes1, "Note 1 (upper)"},
                                                          {form.notes2, "Note 2 (lower)"}};
        for (const auto &[pane, name] : panes) {
            QAccessibleInterface *face = accessible(pane);
            QCOMPARE(face->role(), QAccessible::EditableText);
            QCOMPARE(face->text(QAccessible::Name), name);
            QVERIFY(face->state().editable);
        }
        // The main window is named by its title.
        QCOMPARE(nameOf(&form), QStringLiteral("Quillory"));
        QCOMPARE(accessible(&form)->role(), QAccessible::Window);
        QCOMPARE(nameOf(form.editorpopup), QStringLiteral("Note menu"));
        // The visible captions stay as they are: the menu items are named by them.
        QAccessibleInterface *menu = accessible(form.editorpopup);
        // The menu's first action is Undo; its accessible name is its caption.
        QCOMPARE(menu->child(0)->text(QAccessible::Name), QStringLiteral("Undo"));
        QCOMPARE(menu->child(0)->role(), QAccessible::MenuItem);
    }

    // Walks every visible accessible child of the window and collects the editable texts it meets.
    // Each visible child must have a name or children of its own, so a divider with no name fails
    // the test.
    void notesInTheTreeUpperFirstNoUnnamedDivider()
    {
        Window w;
        Tnotesform &form = w.form;
        // Whatever order the widgets were made or raised in.
        form.notes1->raise();
        QStringList tree;
        // This is a std::function rather than a plain lambda so that the lambda can call itself
        // through the reference it captures.
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *face) {
            for (int i = 0; i < face->childCount(); ++i) {
                QAccessibleInterface *child = face->child(i);
                QVERIFY(child);
                // Moving from parent to child and back must agree, or a screen reader's navigation
                // breaks.
                QCOMPARE(face->indexOfChild(child), i);
                if (child->state().invisible)
                    continue;
                QVERIFY2(!child->text(QAccessible::Name).isEmpty() || child->childCount() > 0,
                         qPrintable(QStringLiteral("an unnamed child, role %1").arg(int(child->role()))));
                // The search stops at a note, so only the two panes are listed, whatever their
                // inner parts are.
                if (child->role() == QAccessible::EditableText)
                    tree << child->text(QAccessible::Name); // the note's own parts are its business
                else
                    walk(child);
            }
        };
        walk(accessible(&form));
        // Exactly two notes must be found, the upper one first.
        QCOMPARE(tree, QStringList({"Note 1 (upper)", "Note 2 (lower)"}));
    }

    void keyTable_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<NoteKeyboard::Key>("meaning");
        QTest::newRow("F6") << int(Qt::Key_F6) << Qt::KeyboardModifiers() << NoteKeyboard::Key::NextNote;
        QTest::newRow("Shift+F6") << int(Qt::Key_F6) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << NoteKeyboard::Key::PreviousNote;
        // With Ctrl, F6 maps to None, leaving the key to others.
        QTest::newRow("Ctrl+F6 is not ours")
            << int(Qt::Key_F6) << Qt::KeyboardModifiers(Qt::ControlModifier) << NoteKeyboard::Key::None;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                   << NoteKeyboard::Key::NoteMenu;
        QTest::newRow("F10 alone is not ours")
            << int(Qt::Key_F10) << Qt::KeyboardModifiers() << NoteKeyboard::Key::None;
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << Qt::KeyboardModifiers() << NoteKeyboard::Key::NoteMenu;
        QTest::newRow("Ctrl+Menu is not ours")
            << int(Qt::Key_Menu) << Qt::KeyboardModifiers(Qt::ControlModifier) << NoteKeyboard::Key::None;
        // F3 keeps its own meaning and is not taken for the notes.
        QTest::newRow("F3 stays find next") << int(Qt::Key_F3) << Qt::KeyboardModifiers() << NoteKeyboard::Key::None;
    }
    void keyTable()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(NoteKeyboard::Key, meaning);
        // keyOf is a plain mapping from a key and its modifiers, so it can be checked without any
        // widget.
        QCOMPARE(NoteKeyboard::keyOf(key, modifiers), meaning);
    }

    void f6MovesBetweenTheNotesKeepingCaretAndSelection()
    {
        Window w;
        Tnotesform &form = w.form;
        // In "upper note text", offsets 0 to 5 are "upper ", so start 6 with length 4 selects
        // "note".
        form.notes1->setSelection(6, 4); // "note"
        form.notes2->setSelStart(3);
        QCOMPARE(form.CurrentNote, 1);

        // QTRY_VERIFY polls the event loop, because the focus may move after the key event has
        // been handled.
        QTest::keyClick(form.notes1, Qt::Key_F6);
        QTRY_VERIFY(form.notes2->hasFocus());
        QCOMPARE(form.CurrentNote, 2);
        // The lower note's caret at 3, set before it had the focus, survives the move.
        QCOMPARE(form.notes2->SelStart(), 3);
        QCOMPARE(form.notes1->SelText(), QStringLiteral("note"));

        QTest::keyClick(form.notes2, Qt::Key_F6, Qt::ShiftModifier);
        QTRY_VERIFY(form.notes1->hasFocus());
        QCOMPARE(form.CurrentNote, 1);
        QCOMPARE(form.notes1->SelStart(), 6);
        QCOMPARE(form.notes1->SelText(), QStringLiteral("note"));
        // F6 moved the focus only; no character was inserted.
        QCOMPARE(form.notes1->Text(), QStringLiteral("upper note text")); // no key typed into it
        QCOMPARE(form.notes2->Text(), QStringLiteral("lower note"));

        // The menu's keys follow the note moved to: Ctrl+A selects all of the lower note.
        QTest::keyClick(form.notes1, Qt::Key_F6);
        QTRY_VERIFY(form.notes2->hasFocus());
        // Ctrl+A acts on the note that has the focus, so only the lower note's selection changes.
        QTest::keyClick(form.notes2, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(form.notes2->SelText(), QStringLiteral("lower note"));
        QCOMPARE(form.notes1->SelText(), QStringLiteral("note"));
    }

    void noteMenuOpensAtTheCaret_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << Qt::KeyboardModifiers();
    }
    void noteMenuOpensAtTheCaret()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Window w;
        Tnotesform &form = w.form;
        // The focus is given directly and not by a click, so CurrentNote stays at 1, as checked
        // further down.
        form.notes2->setFocus();
        form.notes2->setSelStart(5);
        // cursorRect is in viewport coordinates; its bottom-left corner plus one pixel, mapped to
        // the screen, is the point just below the caret's line.
        const QPoint caret =
            form.notes2->viewport()->mapToGlobal(form.notes2->cursorRect().bottomLeft() + QPoint(0, 1));

        // The data column holds an int, so it is cast back to Qt::Key for keyClick.
        QTest::keyClick(form.notes2, Qt::Key(key), modifiers);
        QTRY_VERIFY(form.editorpopup->isVisible());
        QVERIFY2(openedAt(*form.editorpopup, caret), qPrintable(QStringLiteral("menu at %1,%2, caret at %3,%4")
                                                                    .arg(form.editorpopup->x())
                                                                    .arg(form.editorpopup->y())
                                                                    .arg(caret.x())
                                                                    .arg(caret.y())));
        // Opened from the keyboard the menu acts on the current note, as its shortcuts do;
        // the keyboard did not click.
        QCOMPARE(form.CurrentNote, 1);
        QCOMPARE(form.notes2->Text(), QStringLiteral("lower note")); // the key typed nothing
        // Hidden so that the popup does not stay open after the window is destroyed.
        form.editorpopup->hide();
    }

    void menuKeyAsTheWindowSystemSendsIt()
    {
        // X11 turns the Menu key into a context menu request from the keyboard, at the caret.
        Window w;
        Tnotesform &form = w.form;
        form.notes1->setSelStart(0);
        // The point in a keyboard request is not used: the check below expects the menu at the
        // caret, not at 300,300.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(300, 300));
        QApplication::sendEvent(form.notes1, &request);
        QTRY_VERIFY(form.editorpopup->isVisible());
        QCOMPARE(form.CurrentNote, 1);
        QVERIFY(openedAt(*form.editorpopup,
                         form.notes1->viewport()->mapToGlobal(form.notes1->cursorRect().bottomLeft() + QPoint(0, 1))));
        form.editorpopup->hide();

        // A caret scrolled out of sight: the menu opens at the note's top left corner.
        form.notes1->setSelStart(0);
        // Eighty added lines make the note taller than its pane, so it can scroll away from the
        // caret at offset 0.
        for (int line = 0; line < 80; ++line)
            form.notes1->append(QStringLiteral("line"));
        form.notes1->verticalScrollBar()->setValue(form.notes1->verticalScrollBar()->maximum());
        // Confirms the precondition: the caret really is outside the visible area.
        QVERIFY(!form.notes1->viewport()->rect().contains(form.notes1->cursorRect()));
        // With the caret hidden, caretMenuPosition falls back to the viewport's top-left corner in
        // global coordinates.
        QCOMPARE(NoteKeyboard::caretMenuPosition(*form.notes1), form.notes1->viewport()->mapToGlobal(QPoint(0, 0)));

        // The caret on the last visible line, its foot on the pane's lower edge: the menu
        // opens at the caret, not at the corner.
        QWidget *viewport = form.notes1->viewport();
        // Block 40 is one of the added lines; the caret goes to its start.
        form.notes1->setSelStart(form.notes1->document()->findBlockByNumber(40).position());
        const QRect seen = form.notes1->cursorRect();
        // Scrolls by the gap between the caret's bottom and the viewport's bottom. If the caret's
        // bottom is at 350 and the viewport's bottom at 299, the value grows by 51, and the
        // caret's foot then lies on the edge.
        form.notes1->verticalScrollBar()->setValue(form.notes1->verticalScrollBar()->value() + seen.bottom() -
                                                   viewport->rect().bottom());
        const QRect last = form.notes1->cursorRect();
        QCOMPARE(last.bottom(), viewport->rect().bottom());
        // Here the expected y is the viewport's last row, not one pixel below the caret as when
        // the caret is higher up, so the point stays inside the pane.
        QCOMPARE(NoteKeyboard::caretMenuPosition(*form.notes1),
                 viewport->mapToGlobal(QPoint(last.left(), viewport->rect().bottom())));

        // A right-click still opens it where the pointer is, and chooses the note: the button's
        // release chooses, then the window system asks for the menu.
        QTest::mouseClick(form.notes2->viewport(), Qt::RightButton, {}, QPoint(20, 10));
        // The context-menu request is sent by hand after the click, in the order the window system
        // uses: the release first, then the request.
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(20, 10));
        QApplication::sendEvent(form.notes2->viewport(), &rightClick);
        QTRY_VERIFY(form.editorpopup->isVisible());
        QCOMPARE(form.CurrentNote, 2);
        // A mouse request opens the menu at the pointer, not at the caret.
        QVERIFY(openedAt(*form.editorpopup, form.notes2->viewport()->mapToGlobal(QPoint(20, 10))));
        form.editorpopup->hide();
    }

    void colorButtonSaysItsLabelAndColor()
    {
        // The application palette is global, so it is saved here and put back at the end of the
        // test.
        const QPalette saved = QApplication::palette();
        QPalette palette = saved;
        // Fixing the tooltip base keeps the name expected for clInfoBk below independent of the
        // platform's palette.
        palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1)); // the usual tooltip yellow
        QApplication::setPalette(palette);

        TColorButton button;
        QCOMPARE(accessible(&button)->role(), QAccessible::Button);
        button.setAccessibleLabel(QStringLiteral("Background color:"));
        button.setBackColor(colors::clInfoBk);
        QCOMPARE(nameOf(&button), QStringLiteral("Background color: light yellow"));
        button.setBackColor(0x00C87B3A); // 0x00BBGGRR
        // Read as BB=C8, GG=7B, RR=3A, the value is written as #RRGGBB, which gives #3A7BC8.
        QCOMPARE(nameOf(&button), QStringLiteral("Background color: #3A7BC8"));
        button.setHoverColor(colors::clRed); // the hover colour is no value of the button
        QCOMPARE(nameOf(&button), QStringLiteral("Background color: #3A7BC8"));
        button.setBackColor(0x00FFFFFF);
        QCOMPARE(nameOf(&button), QStringLiteral("Background color: white"));

        TColorButton captioned;
        captioned.setText(QStringLiteral("&Pick"));
        // The & only marks a mnemonic and is dropped from the name.
        QCOMPARE(nameOf(&captioned), QStringLiteral("Pick")); // no label: named as any button
        QApplication::setPalette(saved);
    }

    void linkLabelIsALinkToItsTarget()
    {
        // Every URL the label asks to open is recorded in opener.urls, which is checked below.
        UrlRecorder opener;
        TURLLabel page;
        page.setText(QStringLiteral("Our page"));
        page.setURL(QStringLiteral("https://example.org/quillory"));
        QAccessibleInterface *face = accessible(&page);
        QCOMPARE(face->role(), QAccessible::Link);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Our page"));
        QCOMPARE(face->text(QAccessible::Description), QStringLiteral("https://example.org/quillory"));
        QVERIFY(face->state().focusable);
        QVERIFY(face->actionInterface());
        QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Pressing through the accessibility action opens the target once, just as a click would.
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(opener.urls, QList<QUrl>({QUrl(QStringLiteral("https://example.org/quillory"))}));

        TURLLabel mail;
        mail.setText(QStringLiteral("write to us"));
        mail.setEmailAddress(QStringLiteral("notes@example.org"));
        // An e-mail address is described with the mailto: scheme in front of it.
        QCOMPARE(accessible(&mail)->text(QAccessible::Description), QStringLiteral("mailto:notes@example.org"));
    }

    void dialogsShowTheirFocusFromTheStart()
    {
        showFocusInDialogs();
        QDialog dialog;
        auto *box = new QCheckBox(QStringLiteral("Stay on top"), &dialog);
        // A plain widget is shown alongside the dialog to check that showFocusInDialogs changes
        // dialogs only.
        QWidget plain; // not a dialog: left as Qt has it
        plain.show();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTRY_VERIFY(box->hasFocus()); // given when the dialog opened, not by a key
        // initFrom copies the widget's state, so these flags are what a style sees when it paints
        // the box.
        QStyleOption option;
        option.initFrom(box);
        QVERIFY(option.state & QStyle::State_HasFocus);
        QVERIFY(option.state & QStyle::State_KeyboardFocusChange); // the style draws the focus frame
        QVERIFY(!plain.testAttribute(Qt::WA_KeyboardFocusChange));
    }

    void whichNoteQuestionIsSpokenAndAnsweredByKeys()
    {
        WhichNoteDialog dialog(nullptr);
        QCOMPARE(accessible(&dialog)->text(QAccessible::Description),
                 QStringLiteral("Which note do you want to replace with the dropped file?"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTRY_VERIFY(dialog.note1Button()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(dialog.note2Button()->hasFocus());
        // Space activates the focused button, which sets the dialog's result.
        QTest::keyClick(dialog.note2Button(), Qt::Key_Space);
        QCOMPARE(dialog.result(), WhichNoteDialog::Note2);
    }

    void aboutBoxLinksAreReachedWithTabWhileEnterStillCloses()
    {
        // Maker() is assigned to below, so the details are saved first and restored after the form
        // is gone, for the tests that follow.
        const TAboutForm::MakerDetails saved = TAboutForm::Maker();
        TAboutForm::Maker() = {QStringLiteral("https://example.org/software"), QStringLiteral("https://example.org/"),
                               QStringLiteral("notes@example.org")};
        {
            TAboutForm form;
            form.emaillabel->setEmailAddress(QStringLiteral("notes@example.org")); // as the About dialog fills it
            form.show();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QTRY_VERIFY(form.OKButton->hasFocus()); // Enter closes the box, as before
            QStringList reached;
            // At most 8 Tabs are pressed, stopping once three links have been reached, so the loop
            // ends even if fewer links take the focus; the comparison then fails.
            for (int i = 0; i < 8 && reached.size() < 3; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                if (auto *link = qobject_cast<TURLLabel *>(QApplication::focusWidget()))
                    reached << accessible(link)->text(QAccessible::Description);
            }
            QCOMPARE(reached,
                     QStringList({"https://example.org/software", "https://example.org/", "mailto:notes@example.org"}));
            // The two arrow buttons are named for where they lead.
            QCOMPARE(nameOf(form.upDownPrevious), QStringLiteral("Start of the path"));
            QCOMPARE(nameOf(form.upDownNext), QStringLiteral("End of the path"));
        }
        TAboutForm::Maker() = saved;
    }

    void linkLabelOpensWithEnterAndSpaceAndShowsItsFocus()
    {
        UrlRecorder opener;
        QWidget window;
        auto *link = new TURLLabel(&window);
        link->setGeometry(10, 10, 200, 20);
        link->setText(QStringLiteral("example.org"));
        link->setURL(QStringLiteral("https://example.org/"));
        window.resize(220, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The label's look without the focus, grabbed to compare against once it has the focus.
        const QImage unfocused = link->grab().toImage();
        // The link is the window's only child, so one Tab gives it the focus.
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_VERIFY(link->hasFocus());
        QVERIFY(link->grab().toImage() != unfocused); // the focus frame shows
        QTest::keyClick(link, Qt::Key_Return);
        QTest::keyClick(link, Qt::Key_Space);
        QTest::keyClick(link, Qt::Key_A); // any other key opens nothing
        // Return and Space each opened the URL once and A opened nothing, so two URLs are
        // recorded.
        QCOMPARE(opener.urls.size(), 2);
    }
};

// Creates the application and runs every private slot; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
