#include "richtext/pastedrichtext.h"

#include "richtext/ownfont.h"
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <cmath>
#include <vector>

namespace pastedrichtext {

namespace {

constexpr double pointsPerPixel = 72.0 / 96.0; // CSS pixels

// The size a fragment shows at, in points, rounded to the half points a note file stores;
// 0 when it names none (the default size).
double pointsOf(const QTextCharFormat &f, double defaultPoints)
{
    double points = 0;
    if (f.hasProperty(QTextFormat::FontPointSize))
        points = f.fontPointSize();
    else if (f.hasProperty(QTextFormat::FontPixelSize))
        points = f.intProperty(QTextFormat::FontPixelSize) * pointsPerPixel;
    else if (f.hasProperty(QTextFormat::FontSizeAdjustment)) {
        // The scale the rich-text engine gives <h1> … <h6>, <big> and <small>.
        static constexpr double scale[] = {0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 2.4};
        const int index = qBound(0, f.intProperty(QTextFormat::FontSizeAdjustment) + 2, 6);
        points = scale[index] * defaultPoints;
    }
    return points > 0 ? std::round(points * 2) / 2 : 0;
}

// Sizes in points only, weights bold or not, and no heading levels: what a note file says.
void toNoteTerms(QTextDocument &document)
{
    const double defaultPoints = document.defaultFont().pointSizeF();
    struct Run {
        int start, length;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    std::vector<int> headings;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::HeadingLevel))
            headings.push_back(block.position());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat f = fragment.charFormat();
            const double points = pointsOf(f, defaultPoints);
            f.clearProperty(QTextFormat::FontPixelSize);
            f.clearProperty(QTextFormat::FontSizeAdjustment);
            if (points > 0)
                f.setFontPointSize(points);
            if (f.hasProperty(QTextFormat::FontWeight))
                f.setFontWeight(f.fontWeight() >= QFont::DemiBold ? QFont::Bold : QFont::Normal);
            runs.push_back({fragment.position(), fragment.length(), f});
        }
    }
    QTextCursor c(&document);
    for (const Run &run : runs) {
        c.setPosition(run.start);
        c.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
        c.setCharFormat(run.format);
    }
    for (int position : headings) {
        c.setPosition(position);
        QTextBlockFormat f = c.blockFormat();
        f.clearProperty(QTextFormat::HeadingLevel);
        c.setBlockFormat(f);
    }
}

} // namespace

bool handles(const QMimeData &source)
{
    return source.hasHtml();
}

QTextDocumentFragment keepable(const QMimeData &source, const QTextDocument &target)
{
    const QFont defaultFont = target.defaultFont();
    QTextDocument pasted;
    pasted.setUndoRedoEnabled(false);
    pasted.setDefaultFont(defaultFont);
    QTextCursor(&pasted).insertFragment(QTextDocumentFragment::fromHtml(source.html(), &target));
    toNoteTerms(pasted);
    giveTextItsOwnFont(pasted, defaultFont);

    // Through the note file's own writer and reader: what comes back is exactly what a
    // restart shows.
    QTextDocument kept;
    kept.setUndoRedoEnabled(false);
    QFont plain = defaultFont;
    plain.setBold(false);
    plain.setItalic(false);
    plain.setUnderline(false);
    plain.setStrikeOut(false);
    kept.setDefaultFont(plain);
    if (!rtf::readRtf(rtf::writeRtf(pasted), &kept))
        return QTextDocumentFragment::fromPlainText(pasted.toPlainText());
    giveTextItsOwnFont(kept, plain);
    // The note file ends every note with a paragraph mark the pasted text did not have.
    if (!pasted.toPlainText().endsWith(QChar::ParagraphSeparator) && kept.blockCount() > pasted.blockCount()) {
        QTextCursor last(&kept);
        last.movePosition(QTextCursor::End);
        last.deletePreviousChar();
    }
    QTextCursor all(&kept);
    all.select(QTextCursor::Document);
    return all.selection();
}

} // namespace pastedrichtext
