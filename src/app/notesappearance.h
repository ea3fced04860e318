#pragma once

#include "platform/colors.h"

class QSplitter;
class TRichEdit;
struct NoteFontRecordValues;
struct TextAttributes;

// How the two panes and the splitter between them look: the notes' font and the note and
// splitter colours, with the stored font record they come from and go to. How the panes look
// is never a change to their notes: the modified flags stay as they are.
class NotesAppearance {
public:
    NotesAppearance(TRichEdit &upper, TRichEdit &lower, QSplitter &splitter);

    TColor noteColor() const { return m_noteColor; }
    void setNoteColor(TColor color);
    TColor splitterColor() const { return m_splitterColor; }
    void setSplitterColor(TColor color);
    TColor fontColor() const { return m_fontColor; }

    // Arial 10 black, the tooltip-yellow notes and the button-face splitter.
    void setToDefaults();
    // The same font for both panes.
    void setNoteFont(const TextAttributes &font);
    // Applies a stored record's font, colours and selections; false (nothing applied) when
    // its font size cannot be used.
    bool applyFontRecord(const NoteFontRecordValues &record);
    // Puts the panes' font, colours and selections into the record.
    void fillFontRecord(NoteFontRecordValues &record) const;

    // Both panes wrap lines at their width, or not at all; either way with margins of 0.2 cm
    // left and right, and a horizontal scroll bar only when something is wider than the pane.
    void setWordWrap(bool wrap);
    bool wordWrap() const;

private:
    TRichEdit &m_upper;
    TRichEdit &m_lower;
    QSplitter &m_splitter;
    TColor m_noteColor = colors::clInfoBk;
    TColor m_splitterColor = colors::clBtnFace;
    TColor m_fontColor = colors::clBlack;
};
