/*
 * Gives each fragment and each empty paragraph the font properties its format lacks, taken from a
 * base font, in one edit block with undo switched off; copyFontOf copies a fixed set of font and
 * colour properties between formats. All runs are gathered before any is applied, so the fragments
 * being walked do not change during the walk.
 */
#include "richtext/ownfont.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace {

// Only absent properties are filled. The family counts as set if either family property is
// present, and underline counts if either underline property is. A base font given in pixels is
// converted at 96 per inch, so 16 px becomes 12 pt.
QTextCharFormat completed(const QTextCharFormat &format, const QFont &base)
{
    QTextCharFormat f = format;
    if (!f.hasProperty(QTextFormat::FontFamilies) && !f.hasProperty(QTextFormat::FontFamily))
        f.setFontFamilies(QStringList{base.family()});
    if (!f.hasProperty(QTextFormat::FontPointSize))
        f.setFontPointSize(base.pointSizeF() > 0 ? base.pointSizeF() : base.pixelSize() * 72.0 / 96.0);
    if (!f.hasProperty(QTextFormat::FontWeight))
        f.setFontWeight(base.bold() ? QFont::Bold : QFont::Normal);
    if (!f.hasProperty(QTextFormat::FontItalic))
        f.setFontItalic(base.italic());
    if (!f.hasProperty(QTextFormat::FontUnderline) && !f.hasProperty(QTextFormat::TextUnderlineStyle))
        f.setFontUnderline(base.underline());
    if (!f.hasProperty(QTextFormat::FontStrikeOut))
        f.setFontStrikeOut(base.strikeOut());
    return f;
}

} // namespace

void giveTextItsOwnFont(QTextDocument &document, const QFont &base)
{
    struct Run {
        int start, length;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const QTextCharFormat whole = completed(format, base);
            // Only formats that gained something are queued. A document whose text already carries
            // every property therefore causes no edit at all.
            if (whole != format)
                runs.push_back({fragment.position(), fragment.length(), whole});
        }
        // An empty paragraph's format is what is typed into it.
        const QTextCharFormat mark = block.charFormat();
        const QTextCharFormat wholeMark = completed(mark, base);
        // A block of length 1 holds only its separator. Its block character format is set through
        // a zero-length run.
        if (block.length() == 1 && wholeMark != mark)
            runs.push_back({block.position(), 0, wholeMark});
    }
    if (runs.empty())
        return;
    // Undo is switched back on afterwards only if it was on before.
    const bool undo = document.isUndoRedoEnabled();
    if (undo)
        document.setUndoRedoEnabled(false);
    QTextCursor c(&document);
    // One edit block: a cursor outside one lays the paragraph out at every move to find its x.
    c.beginEditBlock();
    for (const Run &run : runs) {
        c.setPosition(run.start);
        if (run.length == 0) {
            c.setBlockCharFormat(run.format);
            continue;
        }
        c.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
        c.setCharFormat(run.format);
    }
    c.endEditBlock();
    if (undo)
        document.setUndoRedoEnabled(true);
}

void copyFontOf(const QTextCharFormat &from, QTextCharFormat &to)
{
    // Only properties present in from are copied. Any property from lacks keeps its value in to.
    for (int property :
         {int(QTextFormat::FontFamilies), int(QTextFormat::FontFamily), int(QTextFormat::FontPointSize),
          int(QTextFormat::FontWeight), int(QTextFormat::FontItalic), int(QTextFormat::FontUnderline),
          int(QTextFormat::TextUnderlineStyle), int(QTextFormat::FontStrikeOut), int(QTextFormat::ForegroundBrush)})
        if (from.hasProperty(property))
            to.setProperty(property, from.property(property));
}
