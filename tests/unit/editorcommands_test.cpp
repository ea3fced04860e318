// The editor menu's preparation, the style and size steps, and which keys the panes take.
#include "editing/datetimetext.h"
#include "editing/editorcommands.h"
#include "editing/links.h"
#include "editing/panekeys.h"
#include "richtext/richedit.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

using editorcommands::MenuStates;
using editorcommands::PaneState;
using editorcommands::prepareMenu;

namespace {

// prepareMenu maps a PaneState to the eight menu flags. The Send email and Open URL flags are
// expected only for a selection that reads as an address, and the divider goes with either of
// them.
TEST(MenuPreparation, FollowsThePaneState)
{
    struct Case {
        const char *name;
        PaneState pane;
        MenuStates expected;
    };
    // undo, clear, copy, email, url, divider, select all, save selection
    const Case cases[] = {
        {"empty pane", {false, false, 0, ""}, {false, false, false, false, false, false, false, false}},
        {"text, nothing selected", {true, true, 0, ""}, {true, true, false, false, false, false, true, false}},
        {"plain selection", {false, true, 4, "word"}, {false, true, true, false, false, false, true, true}},
        {"e-mail address", {false, true, 6, "a@b.cd"}, {false, true, true, true, false, true, true, true}},
        {"mailto address shows only Send email",
         {false, true, 13, "mailto:a@b.cd"},
         {false, true, true, true, false, true, true, true}},
        {"web address", {false, true, 7, "www.a.b"}, {false, true, true, false, true, true, true, true}},
    };
    // The case name is streamed with each failure, so a single failing row is easy to find.
    for (const Case &c : cases)
        EXPECT_EQ(prepareMenu(c.pane), c.expected) << c.name;
}

// For all but the blank-padded cases, paneStateOf is expected to report the full selection length
// while copying at most 4096 characters. Blanks at the ends make it read everything. prepareMenu
// must then give the same Open URL answer that links::IsURL gives on the whole selection. Send
// email stays hidden in every case, even the one starting with "MailTo:".
TEST(MenuPreparation, ALongSelectionIsReadOnlyAtItsEnds)
{
    // Megabytes selected: the menu must not copy them all for the link tests, and must still
    // answer as if it had.
    const QString bulk(200000, QLatin1Char('x'));
    const QString blanks(5000, QLatin1Char(' '));
    const struct {
        const char *name;
        QString text;
        bool copiedWhole, url;
    } cases[] = {
        {"long text", bulk, false, false},
        {"long text starting as a mail link", QStringLiteral("MailTo:") + bulk, false, true},
        {"long text in blank lines", QStringLiteral("\n\n") + bulk + QStringLiteral("\n"), false, false},
        // Mostly blanks at the ends: what is left may be an address, so all is read.
        {"an address among blanks", blanks + QStringLiteral("www.example.com") + blanks, true, true},
        {"blanks before long text", blanks + bulk, true, false},
    };
    for (const auto &c : cases) {
        // A fresh pane for each case, so no text or selection carries over from the previous one.
        TRichEdit pane;
        pane.setPlainText(c.text);
        pane.selectAll();
        const editorcommands::PaneState state = editorcommands::paneStateOf(pane);
        EXPECT_EQ(state.selLength, c.text.size()) << c.name;
        EXPECT_EQ(state.selText.size() == c.text.size(), c.copiedWhole) << c.name;
        // For the trimmed cases this bounds the copy at 4096 characters. For the whole-copy cases
        // it only repeats the length check.
        EXPECT_LE(state.selText.size(), c.copiedWhole ? c.text.size() : 4096) << c.name;
        const MenuStates states = prepareMenu(state);
        EXPECT_FALSE(states.sendEmailVisible) << c.name;
        EXPECT_EQ(states.openUrlVisible, c.url) << c.name;
        // The same answers as the tests on the whole text give.
        EXPECT_EQ(states.openUrlVisible, links::IsURL(pane.SelText())) << c.name;
    }
}

// toggledStyle flips one flag and leaves the rest: Bold|Italic toggled with Bold gives Italic, and
// Underline is added to Italic|StrikeOut.
TEST(StyleToggle, SwitchesOneMemberAndKeepsTheOthers)
{
    using namespace fontstyle;
    EXPECT_EQ(editorcommands::toggledStyle(0, Bold), Bold);
    EXPECT_EQ(editorcommands::toggledStyle(Bold | Italic, Bold), Italic);
    EXPECT_EQ(editorcommands::toggledStyle(Italic | StrikeOut, Underline), Italic | StrikeOut | Underline);
}

// steppedSize keeps sizes between 4 and 30 and stops at the limits. An outside size only moves
// towards them, so 40 goes down to 39 but not up, and 2 goes up to 3.
TEST(SizeSteps, StayWithinFourAndThirty)
{
    EXPECT_EQ(editorcommands::steppedSize(29, +1), 30);
    EXPECT_EQ(editorcommands::steppedSize(30, +1), 30);
    EXPECT_EQ(editorcommands::steppedSize(5, -1), 4);
    EXPECT_EQ(editorcommands::steppedSize(4, -1), 4);
    // a size outside the limits (pasted text) is only ever moved towards them
    EXPECT_EQ(editorcommands::steppedSize(40, +1), 40);
    EXPECT_EQ(editorcommands::steppedSize(40, -1), 39);
    EXPECT_EQ(editorcommands::steppedSize(2, +1), 3);
}

// paneKeyOf compares the whole modifier set: F3 with any modifier gives None. Alt+Shift+Plus is
// accepted for SizeUp, but Alt+Shift+Equal and Alt+Shift+Ctrl+Plus are not.
TEST(PaneKeys, ModifierSetsAreComparedWhole)
{
    using panekeys::PaneKey;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        PaneKey expected;
    };
    const Case cases[] = {
        {Qt::Key_F3, Qt::NoModifier, PaneKey::FindNext},
        {Qt::Key_F3, Qt::ShiftModifier, PaneKey::None},
        {Qt::Key_F3, Qt::ControlModifier, PaneKey::None},
        {Qt::Key_F3, Qt::AltModifier, PaneKey::None},
        {Qt::Key_F1, Qt::NoModifier, PaneKey::Help},
        {Qt::Key_F1, Qt::ControlModifier, PaneKey::None},
        {Qt::Key_B, Qt::AltModifier, PaneKey::Bullets},
        {Qt::Key_B, Qt::AltModifier | Qt::ShiftModifier, PaneKey::None},
        {Qt::Key_B, Qt::NoModifier, PaneKey::None},
        {Qt::Key_Equal, Qt::AltModifier, PaneKey::SizeUp},
        {Qt::Key_Plus, Qt::AltModifier, PaneKey::SizeUp},
        {Qt::Key_Plus, Qt::AltModifier | Qt::KeypadModifier, PaneKey::SizeUp},
        {Qt::Key_Plus, Qt::AltModifier | Qt::ShiftModifier, PaneKey::SizeUp}, // Alt+Shift+= on a US keyboard
        {Qt::Key_Plus, Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier, PaneKey::None},
        {Qt::Key_Equal, Qt::AltModifier | Qt::ShiftModifier, PaneKey::None},
        {Qt::Key_Minus, Qt::AltModifier, PaneKey::SizeDown},
        {Qt::Key_Minus, Qt::AltModifier | Qt::KeypadModifier, PaneKey::SizeDown},
        {Qt::Key_Minus, Qt::AltModifier | Qt::ControlModifier, PaneKey::None},
        {Qt::Key_Minus, Qt::NoModifier, PaneKey::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(panekeys::paneKeyOf(c.key, c.modifiers), c.expected)
            << "key " << std::hex << c.key << " modifiers " << c.modifiers.toInt();
}

// Keypad plus and minus map to 107 and 109, main-row plus and equal both map to 187, and main-row
// minus to 189. Any other key is expected to give 0.
TEST(PaneKeys, VirtualKeysOfTheSizeKeys)
{
    EXPECT_EQ(panekeys::virtualKeyOf(Qt::Key_Plus, Qt::KeypadModifier), 107);
    EXPECT_EQ(panekeys::virtualKeyOf(Qt::Key_Plus, Qt::NoModifier), 187);
    EXPECT_EQ(panekeys::virtualKeyOf(Qt::Key_Equal, Qt::NoModifier), 187);
    EXPECT_EQ(panekeys::virtualKeyOf(Qt::Key_Minus, Qt::KeypadModifier), 109);
    EXPECT_EQ(panekeys::virtualKeyOf(Qt::Key_Minus, Qt::NoModifier), 189);
    EXPECT_EQ(panekeys::virtualKeyOf(Qt::Key_A, Qt::NoModifier), 0);
}

TEST(PaneKeys, StyleKeysAreCtrlLettersWithoutAlt)
{
    using panekeys::StyleKey;
    EXPECT_EQ(panekeys::styleKeyOf(Qt::Key_B, Qt::ControlModifier), StyleKey::Bold);
    EXPECT_EQ(panekeys::styleKeyOf(Qt::Key_I, Qt::ControlModifier), StyleKey::Italic);
    EXPECT_EQ(panekeys::styleKeyOf(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier), StyleKey::Underline);
    EXPECT_EQ(panekeys::styleKeyOf(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier), StyleKey::None);
    EXPECT_EQ(panekeys::styleKeyOf(Qt::Key_B, Qt::NoModifier), StyleKey::None);
    EXPECT_EQ(panekeys::styleKeyOf(Qt::Key_D, Qt::ControlModifier), StyleKey::None);
}

// isAltCharacter takes Alt alone, or with Shift or the keypad, when the key has printable text.
// Ctrl+Alt, Meta, empty text and a control character are left to the pane.
TEST(PaneKeys, AltWithACharacterTypesNothing)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool taken;
    };
    const Case cases[] = {
        {Qt::AltModifier, "x", true},
        {Qt::AltModifier | Qt::ShiftModifier, "B", true},
        {Qt::AltModifier | Qt::KeypadModifier, "7", true},
        {Qt::ControlModifier | Qt::AltModifier, "@", false}, // AltGr on Windows
        {Qt::ShiftModifier, "X", false},
        {Qt::NoModifier, "x", false},
        {Qt::AltModifier, "", false},       // Alt+arrow and the like: the pane's own keys
        {Qt::AltModifier, "\x1b", false},   // a control character
        {Qt::AltModifier | Qt::MetaModifier, "x", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(panekeys::isAltCharacter(c.modifiers, c.text), c.taken)
            << c.text.toStdString() << " modifiers " << std::hex << c.modifiers.toInt();
}

// Each format comes from the locale passed in. The US time is only checked at its start and end,
// so the exact gap before "PM" is not fixed.
TEST(DateTimeText, ShortFormatsOfTheGivenLocale)
{
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9));
    using datetimetext::DateTimeText;
    using datetimetext::Part;
    EXPECT_EQ(DateTimeText(Part::Date, when, QLocale("de_DE")), QStringLiteral("07.03.26"));
    EXPECT_EQ(DateTimeText(Part::Time, when, QLocale("de_DE")), QStringLiteral("14:05"));
    EXPECT_EQ(DateTimeText(Part::Date, when, QLocale("en_GB")), QStringLiteral("07/03/2026"));
    EXPECT_EQ(DateTimeText(Part::Date, when, QLocale("en_US")), QStringLiteral("3/7/26"));
    const QString usTime = DateTimeText(Part::Time, when, QLocale("en_US"));
    EXPECT_TRUE(usTime.startsWith("2:05") && usTime.endsWith("PM")) << usTime.toStdString();
}

} // namespace
