/*
 * Sets the editor menu's items from the current pane. The pane's state is read once,
 * editorcommands turns it into menu states, and each item is enabled or shown from those before
 * the result is logged at debug level.
 */
#include "editing/editormenu.h"

#include "editing/editorcommands.h"
#include "platform/log.h"
#include "richtext/richedit.h"

#include <QAction>

void prepareEditorMenu(const TRichEdit &pane, const EditorMenuItems &items)
{
    const editorcommands::MenuStates states = editorcommands::prepareMenu(editorcommands::paneStateOf(pane));
    // Every item pointer must be set, because none is checked for null.
    items.undo->setEnabled(states.undoEnabled);
    items.clear->setEnabled(states.clearEnabled);
    // The two clear items share one state, as do copy, cut and delete to recycle, which all need a
    // selection.
    items.clearRecycle->setEnabled(states.clearEnabled);
    items.copy->setEnabled(states.copyEnabled);
    items.cut->setEnabled(states.copyEnabled);
    items.sendEmail->setVisible(states.sendEmailVisible);
    items.openUrl->setVisible(states.openUrlVisible);
    items.shellDivider->setVisible(states.shellDividerVisible);
    items.deleteRecycle->setEnabled(states.copyEnabled);
    items.selectAll->setEnabled(states.selectAllEnabled);
    items.saveSelection->setEnabled(states.saveSelectionEnabled);
    qCDebug(lcQuillory).nospace().noquote()
        << "editor menu prepared for " << pane.objectName() << ": undo=" << states.undoEnabled
        << " clear=" << states.clearEnabled << " copy=" << states.copyEnabled << " email=" << states.sendEmailVisible
        << " url=" << states.openUrlVisible << " selectall=" << states.selectAllEnabled;
}
