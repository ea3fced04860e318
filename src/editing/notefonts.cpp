/*
 * Applies the two font commands to a pane's selection: fontchange fills the dialog from the
 * selection and applies what it returns, and usedeffont copies the pane's defaults.
 */
#include "editing/notefonts.h"

#include "editing/notefontdialog.h"
#include "richtext/richedit.h"

#include <QTextCursor>

namespace notefonts {

bool fontchange(TRichEdit &pane, QWidget *parent)
{
    NoteFontDialog dialog(parent);
    dialog.setAttributes(pane.SelAttributes());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const TextAttributes chosen = dialog.attributes();
    QTextCursor undoStep = pane.textCursor();
    undoStep.beginEditBlock();
    pane.setSelAttributes(chosen); // name, size, style, colour
    undoStep.endEditBlock();
    return true;
}

void usedeffont(TRichEdit &pane)
{
    const TextAttributes defaults = pane.DefAttributes();
    QTextCursor undoStep = pane.textCursor();
    // Opened before the four setters and the spacing reset, so a single Undo takes all of them
    // back.
    undoStep.beginEditBlock();
    pane.setSelSize(defaults.size);
    pane.setSelFontName(defaults.name);
    pane.setSelStyle(defaults.style);
    pane.setSelColor(defaults.color);
    pane.resetParagraphSpacing();
    undoStep.endEditBlock();
}

} // namespace notefonts
