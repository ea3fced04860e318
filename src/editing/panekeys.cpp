/*
 * Classifies key presses in two steps. The Qt key is first translated into the virtual-key number
 * the rules are written in. The held modifiers are then compared as a whole set against each rule.
 */
#include "editing/panekeys.h"

namespace panekeys {

namespace {

// Only these four modifiers count. Masking with them drops the keypad flag and any other bit
// before a set is compared.
constexpr Qt::KeyboardModifiers comparedModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

int virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers & Qt::KeypadModifier;
    switch (qtKey) {
    case Qt::Key_F1: return 112;
    case Qt::Key_F3: return 114;
    case Qt::Key_B: return 66;
    // The keypad flag alone tells keypad plus (107) from the main-row key (187). Key_Equal shares
    // 187 with the main-row plus.
    case Qt::Key_Plus: return keypad ? 107 : 187;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    default: return 0;
    }
}

PaneKey paneKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers held = modifiers & comparedModifiers;
    const int key = virtualKeyOf(qtKey, modifiers);
    if (held == Qt::NoModifier) {
        if (key == 112)
            return PaneKey::Help;
        if (key == 114)
            return PaneKey::FindNext;
        return PaneKey::None;
    }
    // Example: Alt+Shift+= on a US layout reports Key_Plus with Alt|Shift held. Without this rule,
    // the held != Alt test below would reject it.
    if (held == (Qt::AltModifier | Qt::ShiftModifier) && qtKey == Qt::Key_Plus)
        return PaneKey::SizeUp; // the plus sign of a key whose plain character is "="
    if (held != Qt::AltModifier)
        return PaneKey::None;
    switch (key) {
    case 66: return PaneKey::Bullets;
    case 107:
    case 187: return PaneKey::SizeUp;
    case 109:
    case 189: return PaneKey::SizeDown;
    default: return PaneKey::None;
    }
}

bool isAltCharacter(Qt::KeyboardModifiers modifiers, const QString &text)
{
    const Qt::KeyboardModifiers held = modifiers & comparedModifiers;
    if (held != Qt::AltModifier && held != (Qt::AltModifier | Qt::ShiftModifier))
        return false;
    return !text.isEmpty() && text.front().isPrint();
}

StyleKey styleKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return StyleKey::None;
    switch (qtKey) {
    case Qt::Key_B: return StyleKey::Bold;
    case Qt::Key_I: return StyleKey::Italic;
    case Qt::Key_U: return StyleKey::Underline;
    default: return StyleKey::None;
    }
}

} // namespace panekeys
