#pragma once

#include <QString>

class TRichEdit;

// The shared editor menu's preparation and the pane keys' commands.
namespace editorcommands {

// What the menu preparation looks at in the current pane.
struct PaneState {
    bool canUndo = false;
    bool holdsText = false;
    int selLength = 0;
    // The selected text; of a selection longer than any address (once blanks and quotes at
    // its ends are left out) only its first characters, and longSelection set.
    QString selText;
    bool longSelection = false;
};

PaneState paneStateOf(const TRichEdit &pane);

// The states the preparation gives the menu's items; every other item is left alone.
struct MenuStates {
    bool undoEnabled = false;
    bool clearEnabled = false;      // "Clear this note" and "Clear this note (recycle)"
    bool copyEnabled = false;       // "Copy", "Cut" and "Delete (recycle)"
    bool sendEmailVisible = false;
    bool openUrlVisible = false;
    bool shellDividerVisible = false;
    bool selectAllEnabled = false;
    bool saveSelectionEnabled = false;
    bool operator==(const MenuStates &) const = default;
};

MenuStates prepareMenu(const PaneState &pane);

// The style set with one member (a fontstyle bit) switched.
unsigned char toggledStyle(unsigned char style, unsigned char member);

// Font sizes the size keys step between, in points.
constexpr int smallestSize = 4;
constexpr int largestSize = 30;
// The size one step up (+1) or down (-1), kept within smallestSize..largestSize.
int steppedSize(int size, int step);

// Switches one style member on the pane's selection, writing back the whole set of four
// styles, so a mixed selection comes out uniform as the pane reports it.
void toggleStyle(TRichEdit &pane, unsigned char member);

// Bulleted paragraphs become plain with no indent; plain ones get bullets, indented at
// least 10 points.
void toggleBullets(TRichEdit &pane);

// One size step on the selection; a step past the limits changes nothing.
void stepFontSize(TRichEdit &pane, int step);

} // namespace editorcommands
