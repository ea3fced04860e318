#pragma once

class QWidget;
class TRichEdit;

// The two font commands of the editor menu. Both act on the pane's selection (or, with
// nothing selected, on what is typed next at the caret) and never change the default font.
namespace notefonts {

// "Font": the font dialog, starting from the selection's attributes; OK applies the chosen
// name, size, style set and colour to the whole selection. True when applied.
bool fontchange(TRichEdit &pane, QWidget *parent);

// "Use default font": the default attributes onto the selection, and the selected
// paragraphs without space after them and with single line spacing (indents and bullets
// stay).
void usedeffont(TRichEdit &pane);

} // namespace notefonts
