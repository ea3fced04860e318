/*
 * Adapts a TRichEdit to the NotePane interface the note files use, passing each call on to the
 * pane, which it holds by reference, so the pane must outlive it.
 */
#pragma once

#include "richtext/richedit.h"
#include "storage/notepane.h"

// A rich-text pane of the window as the note files see it.
class RichEditNotePane : public NotePane {
public:
    explicit RichEditNotePane(TRichEdit &pane)
        : m_pane(pane)
    {
    }

    bool isModified() const override { return m_pane.Modified(); }
    void setModified(bool modified) override { m_pane.setModified(modified); }
    bool holdsText() const override { return m_pane.holdsText(); }
    QString plainText() const override { return m_pane.toPlainText(); }
    void loadContent(const QByteArray &bytes) override
    {
        // Loading switches the pane out of plain-text mode before reading the bytes, then clears
        // the modified flag so freshly loaded content is not counted as an unsaved change.
        m_pane.PlainText = false;
        m_pane.loadBytes(bytes);
        m_pane.setModified(false);
    }
    unsigned droppedOnLoad() const override { return m_pane.DroppedOnLoad(); }
    QByteArray rtf() const override { return m_pane.toRtf(); }
    // The caret is the selection's start.
    int caret() const override { return m_pane.SelStart(); }
    void setCaret(int position) override { m_pane.setSelStart(position); }

private:
    TRichEdit &m_pane;
};
