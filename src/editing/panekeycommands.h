#pragma once

#include <Qt>

class NoteFinder;
class TRichEdit;

// What the panes' own keys do to the pane they were pressed in.
namespace panekeycommands {

// Ctrl+B, Ctrl+I and Ctrl+U switch bold, italic and underline; true when the key was one.
bool runStyleKey(TRichEdit &pane, int qtKey, Qt::KeyboardModifiers modifiers);

// Alt+B switches bullets and Alt+plus/Alt+minus step the font size: true, the key is taken.
// F3 finds the next match of the last search when there was one; it stays with the pane
// (false), as do all other keys.
bool runPaneKey(TRichEdit &pane, int qtKey, Qt::KeyboardModifiers modifiers, NoteFinder &finder);

} // namespace panekeycommands
