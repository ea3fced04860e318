#pragma once

#include <QByteArray>
#include <QString>

// A note's pane as the note files see it: its content as bytes in and out, whether it holds
// unsaved changes, and where the caret is. The window hands its two rich-text panes over
// through this, so the files' life can be run and tested without any window.
class NotePane {
public:
    virtual ~NotePane() = default;

    virtual bool isModified() const = 0;
    virtual void setModified(bool modified) = 0;
    // Whether the pane holds any text (an emptied pane does not).
    virtual bool holdsText() const = 0;

    // Replaces the content with a file's bytes: RTF, or text when they are not RTF. Leaves the
    // pane unmodified.
    virtual void loadContent(const QByteArray &bytes) = 0;
    // What the last content loaded held that the pane cannot show (rtf::DroppedContent flags).
    virtual unsigned droppedOnLoad() const = 0;
    // The whole content as RTF, as it is written to the note file.
    virtual QByteArray rtf() const = 0;
    // The text alone, without its formatting.
    virtual QString plainText() const = 0;

    virtual int caret() const = 0;
    virtual void setCaret(int position) = 0;
};
