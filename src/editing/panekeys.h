#pragma once

#include <QString>
#include <Qt>

// Which of the panes' own keys a key press is. Modifier sets are compared as a whole: "no
// modifier" is the empty set and "Alt" is Alt alone; the keypad flag is not a modifier.
namespace panekeys {

// The Windows virtual-key code the program's keys are defined by (F1 112, F3 114, B 66,
// keypad plus 107, plus/equals 187, keypad minus 109, minus 189); 0 for any other key.
int virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

enum class PaneKey { None, Help, FindNext, Bullets, SizeUp, SizeDown };

// F1 (help) and F3 (find next) without modifiers; Alt+B, Alt+plus and Alt+minus. Alt+plus
// is also the plus sign that needs Shift on the keyboard (Alt+Shift+= on a US layout).
PaneKey paneKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

// Alt (alone or with Shift) and a key that would type a character: no command, and the
// note does not take the character either, as the rich-edit control on Windows does not.
// Ctrl+Alt stays free: it is AltGr on many keyboards.
bool isAltCharacter(Qt::KeyboardModifiers modifiers, const QString &text);

enum class StyleKey { None, Bold, Italic, Underline };

// Ctrl+B, Ctrl+I and Ctrl+U: the keys that type the control characters 2, 9 and 21, so
// Shift may be held too, but not Alt (Ctrl+Alt is AltGr on many keyboards).
StyleKey styleKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace panekeys
