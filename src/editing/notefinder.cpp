#include "editing/notefinder.h"

#include "editing/finddialog.h"
#include "richtext/richedit.h"
#include "widgets/messagedialogs.h"

#include <QTextDocument>

NoteFinder::NoteFinder(TFindDialog &dialog, QObject *parent)
    : QObject(parent)
    , m_dialog(dialog)
{
}

int NoteFinder::searchStart(const TRichEdit &pane)
{
    // The caret alone does not count: with nothing selected the search begins at the top.
    return pane.SelLength() != 0 ? pane.SelStart() + pane.SelLength() : 0;
}

int NoteFinder::search(const TRichEdit &pane) const
{
    const int start = searchStart(pane);
    const int end = pane.document()->characterCount() - 1;
    return pane.FindText(m_dialog.FindText(), start, end - start, m_dialog.MatchCase(), false);
}

void NoteFinder::FindDialog1Find(TRichEdit *pane)
{
    if (!pane)
        return;
    const QString text = m_dialog.FindText();
    for (;;) {
        const int found = search(*pane);
        LastFindText = text;
        if (found >= 0) {
            // The match stays visibly selected while the focus is in the dialog.
            pane->setHideSelection(false);
            pane->setSelection(found, text.size());
            return;
        }
        pane->setSelLength(0);
        if (!AskYesNo(QStringLiteral("No more occurences found.\r\rDo you want to search again from the top?"))) {
            m_dialog.close();
            pane->setSelStart(0);
            return;
        }
        pane->setSelStart(0); // nothing selected: the next round searches from the top
    }
}

void NoteFinder::FindNextInNote(TRichEdit &pane)
{
    const QString text = m_dialog.FindText();
    const int found = search(pane);
    if (found < 0) {
        LastFindText.clear();
        ShowMessage(QStringLiteral("No more occurences found in this note"));
        return;
    }
    pane.setFocus();
    LastFindText = text;
    pane.setSelection(found, text.size());
}
