#include "editing/editorcommands.h"

#include "editing/links.h"
#include "richtext/richedit.h"

namespace editorcommands {

PaneState paneStateOf(const TRichEdit &pane)
{
    return PaneState{pane.CanUndo(), pane.holdsText(), pane.SelLength(), pane.SelText()};
}

MenuStates prepareMenu(const PaneState &pane)
{
    MenuStates states;
    states.undoEnabled = pane.canUndo;
    states.clearEnabled = pane.holdsText;
    states.copyEnabled = pane.selLength > 0;
    states.sendEmailVisible = links::IsEmail(pane.selText);
    // The web test runs only when the mail test failed.
    states.openUrlVisible = !states.sendEmailVisible && links::IsURL(pane.selText);
    states.shellDividerVisible = states.sendEmailVisible || states.openUrlVisible;
    states.selectAllEnabled = pane.holdsText;
    states.saveSelectionEnabled = pane.selLength > 0;
    return states;
}

unsigned char toggledStyle(unsigned char style, unsigned char member)
{
    return style ^ member;
}

int steppedSize(int size, int step)
{
    if (step > 0 && size < largestSize)
        return size + 1;
    if (step < 0 && size > smallestSize)
        return size - 1;
    return size;
}

void toggleStyle(TRichEdit &pane, unsigned char member)
{
    pane.setSelStyle(toggledStyle(pane.SelAttributes().style, member));
}

void toggleBullets(TRichEdit &pane)
{
    pane.setParagraphNumbering(pane.ParagraphNumbering() == Numbering::None ? Numbering::Bullet : Numbering::None);
}

void stepFontSize(TRichEdit &pane, int step)
{
    const int size = pane.SelAttributes().size;
    const int stepped = steppedSize(size, step);
    if (stepped != size)
        pane.setSelSize(stepped);
}

} // namespace editorcommands
