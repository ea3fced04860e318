#include "app/notesappearance.h"

#include "platform/log.h"
#include "richtext/richedit.h"
#include "settings/settingsstore.h"
#include "widgets/rounding.h"

#include <QSplitter>

namespace {

// Runs change on the pane and gives it back the modified flag it had.
template <typename Change> void keepingModified(TRichEdit &pane, Change change)
{
    const bool modified = pane.Modified();
    change();
    pane.setModified(modified);
}

} // namespace

NotesAppearance::NotesAppearance(TRichEdit &upper, TRichEdit &lower, QSplitter &splitter)
    : m_upper(upper)
    , m_lower(lower)
    , m_splitter(splitter)
{
}

void NotesAppearance::setNoteColor(TColor color)
{
    m_noteColor = color;
    m_upper.setBackgroundColor(colors::toQColor(color));
    m_lower.setBackgroundColor(colors::toQColor(color));
}

void NotesAppearance::setSplitterColor(TColor color)
{
    m_splitterColor = color;
    // The handle's own palette, not a style sheet: a style sheet on the splitter pins the
    // panes' palettes, so a note colour chosen later would not show.
    QSplitterHandle *handle = m_splitter.handle(1);
    QPalette palette = handle->palette();
    palette.setColor(QPalette::Window, colors::toQColor(color));
    handle->setPalette(palette);
    handle->setAutoFillBackground(true);
    handle->update();
}

void NotesAppearance::setToDefaults()
{
    const TextAttributes font{QStringLiteral("Arial"), 10, 0, QColor(Qt::black)};
    m_fontColor = colors::clBlack;
    for (TRichEdit *pane : {&m_upper, &m_lower}) {
        keepingModified(*pane, [pane, &font] {
            pane->setPaneFont(font);
            pane->setDefAttributes(font);
            pane->setSelAttributes(pane->DefAttributes());
        });
    }
    setNoteColor(colors::clInfoBk);
    setSplitterColor(colors::clBtnFace);
}

void NotesAppearance::setNoteFont(const TextAttributes &font)
{
    m_upper.setPaneFont(font);
    m_upper.setDefAttributes(font);
    m_upper.setSelLength(0);
    m_lower.setSelLength(0);
    m_lower.setPaneFont(m_upper.Font());
    m_upper.setSelAttributes(m_upper.DefAttributes());
    m_lower.setDefAttributes(m_upper.DefAttributes());
    m_lower.setSelAttributes(m_upper.SelAttributes());
    m_upper.update();
    m_lower.update();
}

bool NotesAppearance::applyFontRecord(const NoteFontRecordValues &record)
{
    if (record.FontSize <= 0 || record.FontSize > 1638) {
        qCWarning(lcQuillory) << "stored note font size" << record.FontSize << "ignored; keeping the default font";
        return false; // a record that cannot be applied is not applied at all
    }
    const TextAttributes font{record.FontName, record.FontSize, record.FontStyle, colors::toQColor(record.FontColor)};
    m_upper.setPaneFont(font);
    m_fontColor = record.FontColor;
    setSplitterColor(record.SplitterColor);
    if (record.NoteColor != record.FontColor)
        setNoteColor(record.NoteColor);
    m_upper.setDefAttributes(font);
    m_upper.setSelAttributes(m_upper.DefAttributes());
    m_upper.setSelection(record.SelStart1, record.SelLength1);
    m_lower.setSelection(record.SelStart2, record.SelLength2);
    m_lower.setPaneFont(m_upper.Font());
    m_lower.setDefAttributes(m_upper.DefAttributes());
    m_lower.setSelAttributes(m_lower.DefAttributes());
    for (TRichEdit *pane : {&m_upper, &m_lower})
        pane->setModified(false); // read at start, before the notes are loaded
    return true;
}

void NotesAppearance::fillFontRecord(NoteFontRecordValues &record) const
{
    const TextAttributes font = m_upper.Font();
    record.FontName = font.name;
    record.FontSize = font.size;
    record.FontStyle = font.style;
    // The stored colour keeps a theme colour as such, unless the font's colour was changed
    // to something else since.
    record.FontColor = colors::toQColor(m_fontColor) == font.color || !font.color.isValid()
                           ? m_fontColor
                           : colors::fromQColor(font.color);
    record.NoteColor = m_noteColor;
    record.SplitterColor = m_splitterColor;
    record.SelStart1 = m_upper.SelStart();
    record.SelStart2 = m_lower.SelStart();
    record.SelLength1 = m_upper.SelLength();
    record.SelLength2 = m_lower.SelLength();
}

void NotesAppearance::setWordWrap(bool wrap)
{
    constexpr double marginCm = 0.2;
    for (TRichEdit *pane : {&m_upper, &m_lower}) {
        pane->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        // Wrapped lines never need a horizontal scroll bar, but a table or picture wider than
        // the pane does: without it, what lies past the pane's right edge is out of reach.
        pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        pane->setTextMargins(roundHalfEven(pane->logicalDpiY() * (marginCm / 2.54)), 2);
    }
}

bool NotesAppearance::wordWrap() const
{
    return m_upper.lineWrapMode() != QTextEdit::NoWrap;
}
