/*
 * Maps a key press, as classified by panekeys, to the editor command it runs on the pane. The
 * returned bool tells the caller whether the key was taken or should go on to the pane's own
 * handling.
 */
#include "editing/panekeycommands.h"

#include "editing/editorcommands.h"
#include "editing/notefinder.h"
#include "editing/panekeys.h"
#include "richtext/richedit.h"

namespace panekeycommands {

bool runStyleKey(TRichEdit &pane, int qtKey, Qt::KeyboardModifiers modifiers)
{
    switch (panekeys::styleKeyOf(qtKey, modifiers)) {
    case panekeys::StyleKey::Bold:
        editorcommands::toggleStyle(pane, fontstyle::Bold);
        return true;
    case panekeys::StyleKey::Italic:
        editorcommands::toggleStyle(pane, fontstyle::Italic);
        return true;
    case panekeys::StyleKey::Underline:
        editorcommands::toggleStyle(pane, fontstyle::Underline);
        return true;
    case panekeys::StyleKey::None:
        return false;
    }
    return false;
}

bool runPaneKey(TRichEdit &pane, int qtKey, Qt::KeyboardModifiers modifiers, NoteFinder &finder)
{
    switch (panekeys::paneKeyOf(qtKey, modifiers)) {
    case panekeys::PaneKey::FindNext:
        // With no earlier search there is nothing to repeat. Either way F3 returns false, so the
        // key is not stopped here.
        if (!finder.LastFindText.isEmpty())
            finder.FindNextInNote(pane);
        return false;
    case panekeys::PaneKey::Bullets:
        editorcommands::toggleBullets(pane);
        return true; // Alt+letter would otherwise type the letter here
    case panekeys::PaneKey::SizeUp:
        editorcommands::stepFontSize(pane, +1);
        return true;
    case panekeys::PaneKey::SizeDown:
        editorcommands::stepFontSize(pane, -1);
        return true;
    // Help runs no command in this function; like an unrecognised key, it is left untaken.
    case panekeys::PaneKey::Help:
    case panekeys::PaneKey::None:
        return false;
    }
    return false;
}

} // namespace panekeycommands
