#include "editing/editorcommands.h"

#include "editing/links.h"
#include "richtext/richedit.h"

#include <QTextCursor>

#include <algorithm>

namespace editorcommands {

namespace {

// Only a selection's ends are read when it is long: the menu opens at once with megabytes
// selected. Blanks and quotes at the ends are what the link tests leave out; with fewer than
// this many at either end the rest is too long for any address.
constexpr int LinkEndReach = 2048;

// Paragraph and line breaks come out of SelText as "\r" and "\v": left out as blanks are.
bool hasLinkTextWithin(const QString &end)
{
    return std::any_of(end.begin(), end.end(), [](QChar c) {
        return c.unicode() > 32 && c != QLatin1Char('"') && c != QChar::ParagraphSeparator && c != QChar::LineSeparator;
    });
}

// The text between two positions as the pane's selection would give it, breaks aside.
QString textBetween(const TRichEdit &pane, int from, int to)
{
    QTextCursor c(pane.document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    return c.selectedText();
}

} // namespace

PaneState paneStateOf(const TRichEdit &pane)
{
    PaneState state{pane.CanUndo(), pane.holdsText(), pane.SelLength(), QString()};
    if (state.selLength > 2 * LinkEndReach + links::LongestLink) {
        const int start = pane.SelStart();
        const QString head = textBetween(pane, start, start + LinkEndReach);
        const QString tail = textBetween(pane, start + state.selLength - LinkEndReach, start + state.selLength);
        if (hasLinkTextWithin(head) && hasLinkTextWithin(tail)) {
            state.selText = head;
            state.longSelection = true;
            return state;
        }
    }
    state.selText = pane.SelText();
    return state;
}

MenuStates prepareMenu(const PaneState &pane)
{
    MenuStates states;
    states.undoEnabled = pane.canUndo;
    states.clearEnabled = pane.holdsText;
    states.copyEnabled = pane.selLength > 0;
    if (pane.longSelection) {
        // Too long for an address; a mail link is one whatever follows its start.
        states.openUrlVisible = links::StartsAsMailLink(pane.selText);
    } else {
        states.sendEmailVisible = links::IsEmail(pane.selText);
        // The web test runs only when the mail test failed.
        states.openUrlVisible = !states.sendEmailVisible && links::IsURL(pane.selText);
    }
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
