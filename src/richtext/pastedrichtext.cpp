#include "richtext/pastedrichtext.h"

#include "richtext/notepictures.h"
#include "richtext/ownfont.h"
#include "richtext/pastedhtml.h"
#include "richtext/pastedlistnumbers.h"
#include "richtext/pastedstyles.h"
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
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

// The indent of a list's items: the first level as Alt+B makes it (numbers need room for
// two digits), each deeper level further in.
double listIndentPixels(const QTextListFormat &format)
{
    constexpr double pixelsPerPoint = 96.0 / 72.0;
    const bool bullet = format.style() == QTextListFormat::ListDisc || format.style() == QTextListFormat::ListCircle ||
                        format.style() == QTextListFormat::ListSquare;
    const int level = std::max(1, format.indent());
    return ((bullet ? 10 : 20) + 20 * (level - 1)) * pixelsPerPoint;
}

// A colour the source showed: "automatic" and see-through ones stay the note's own.
bool shownColor(const QBrush &brush)
{
    return brush.style() != Qt::NoBrush && brush.color().isValid() && brush.color().alpha() > 0;
}

// Sizes in points only, weights bold or not, no heading levels, colours only where the source
// showed one, list items indented as the note's own lists: what a note file says.
void toNoteTerms(QTextDocument &document)
{
    const double defaultPoints = document.defaultFont().pointSizeF();
    struct Run {
        int start, length;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    std::vector<int> headings;
    std::vector<QTextList *> lists;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::HeadingLevel) || block.textList())
            headings.push_back(block.position());
        if (QTextList *list = block.textList(); list && std::find(lists.begin(), lists.end(), list) == lists.end())
            lists.push_back(list);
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
            if (f.hasProperty(QTextFormat::ForegroundBrush) && !shownColor(f.foreground()))
                f.clearForeground();
            if (f.hasProperty(QTextFormat::BackgroundBrush) && !shownColor(f.background()))
                f.clearBackground();
            if (f != fragment.charFormat())
                runs.push_back({fragment.position(), fragment.length(), f});
        }
    }
    QTextCursor c(&document);
    c.beginEditBlock(); // no layout at every move of the cursor
    for (const Run &run : runs) {
        c.setPosition(run.start);
        c.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
        c.setCharFormat(run.format);
    }
    for (int position : headings) {
        c.setPosition(position);
        QTextBlockFormat f = c.blockFormat();
        f.clearProperty(QTextFormat::HeadingLevel);
        if (QTextList *list = c.block().textList()) {
            f.setLeftMargin(listIndentPixels(list->format()));
            f.setTextIndent(0);
            f.setIndent(0);
        }
        c.setBlockFormat(f);
    }
    c.endEditBlock();
    for (QTextList *list : lists) {
        QTextListFormat f = list->format();
        f.setIndent(0);
        // numbers read "1." as the browser showed them
        if (f.style() != QTextListFormat::ListDisc && f.style() != QTextListFormat::ListCircle &&
            f.style() != QTextListFormat::ListSquare && f.numberPrefix().isEmpty() && f.numberSuffix().isEmpty())
            f.setNumberSuffix(QStringLiteral("."));
        list->setFormat(f);
    }
}

// The width text has in the note: the pane's, less its margins (a pane not wrapping at its
// width: the width a note window has by default).
double roomIn(const QTextDocument &target, int paneWidth)
{
    const QTextFrameFormat root = target.rootFrame()->frameFormat();
    const double width = paneWidth > 0 ? paneWidth : target.textWidth() > 0 ? target.textWidth() : 480;
    return std::max(120.0, width - 2 * target.documentMargin() - root.leftMargin() - root.rightMargin() - 8);
}

// Tables get fixed column widths that fit the note: pixel widths in proportion, percentages of
// the note's width, and columns without a width an equal share; a table wider than the note
// narrows to it. The note file keeps fixed widths, so it looks the same after a restart.
void fitTable(QTextTable &table, double room)
{
    if (table.columns() == 0)
        return;
    QTextTableFormat format = table.format();
    const int columns = table.columns();
    const QList<QTextLength> given = format.columnWidthConstraints();
    // cell padding, spacing and borders take room besides the columns
    const double chrome = (columns + 1) * (format.cellSpacing() + 2 * format.border()) +
                          columns * 2 * std::max(0.0, format.cellPadding()) + 2 * format.margin();
    const double forColumns = std::max(columns * 16.0, room - chrome);
    std::vector<double> widths(size_t(columns), forColumns / columns);
    for (int c = 0; c < columns && c < given.size(); ++c) {
        if (given[c].type() == QTextLength::FixedLength && given[c].rawValue() > 0)
            widths[size_t(c)] = given[c].rawValue();
        else if (given[c].type() == QTextLength::PercentageLength && given[c].rawValue() > 0)
            widths[size_t(c)] = forColumns * given[c].rawValue() / 100;
    }
    double total = 0;
    for (double w : widths)
        total += w;
    const double scale = total > forColumns ? forColumns / total : 1.0;
    QList<QTextLength> fitted;
    for (double w : widths)
        fitted << QTextLength(QTextLength::FixedLength, std::max(16.0, std::floor(w * scale)));
    format.setColumnWidthConstraints(fitted);
    format.clearProperty(QTextFormat::FrameWidth);
    table.setFormat(format);
}

void fitTables(QTextDocument &document, double room)
{
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            fitTable(*table, room);
}

// The bytes a data: address carries ("data:image/png;base64,…").
QByteArray dataOf(const QUrl &url)
{
    const QByteArray whole = url.toEncoded(QUrl::RemoveScheme);
    const qsizetype comma = whole.indexOf(',');
    if (comma < 0)
        return QByteArray();
    const QByteArray payload = QByteArray::fromPercentEncoding(whole.mid(comma + 1));
    return whole.left(comma).endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
}

// A document for pasted content that opens nothing: pictures come only from data: addresses
// and from images the clipboard itself carries; no file, address or style sheet is read.
class CarriedOnly : public QTextDocument {
public:
    // An image offered beside the HTML: it stands for the first picture not otherwise carried.
    QImage beside;

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type != QTextDocument::ImageResource)
            return QVariant();
        if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
            return dataOf(name);
        if (!beside.isNull() && (m_besideName.isEmpty() || m_besideName == name)) {
            m_besideName = name;
            return beside;
        }
        return QVariant();
    }

private:
    QUrl m_besideName;
};

QImage imageOf(const QVariant &resource)
{
    if (resource.userType() == QMetaType::QImage)
        return resource.value<QImage>();
    if (resource.userType() == QMetaType::QByteArray)
        return QImage::fromData(resource.toByteArray());
    return QImage();
}

// A small framed box naming a picture the paste did not carry.
QImage boxNaming(const QString &label, const QFont &font)
{
    const QFontMetrics metrics(font);
    const QString text = metrics.elidedText(label, Qt::ElideMiddle, 300);
    const QSize size(metrics.horizontalAdvance(text) + 12, metrics.height() + 8);
    QImage box(size, QImage::Format_ARGB32);
    box.fill(Qt::white);
    QPainter painter(&box);
    painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    painter.setPen(Qt::darkGray);
    painter.setFont(font);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return box;
}

// Pictures whose bytes the paste did not carry are left out visibly: a box with their
// alternative text or their name stands where they were.
void leaveOutUncarried(QTextDocument &document)
{
    std::vector<std::pair<int, QTextImageFormat>> missing;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextCharFormat f = it.fragment().charFormat(); f.isImageFormat()) {
                const QTextImageFormat image = f.toImageFormat();
                // a picture of our notes, copied from one of them, is in the picture store
                const bool ours = image.name().startsWith(QLatin1String(rtf::pictureScheme)) &&
                                  !rtf::pictureGroupNamed(image.name()).isEmpty();
                if (!ours && imageOf(document.resource(QTextDocument::ImageResource, QUrl(image.name()))).isNull())
                    for (int i = 0; i < it.fragment().length(); ++i)
                        missing.emplace_back(it.fragment().position() + i, image);
            }
    QTextCursor c(&document);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const QTextImageFormat &image = it->second;
        QString label = image.stringProperty(QTextFormat::ImageAltText).simplified();
        if (label.isEmpty()) {
            const QUrl url(image.name());
            label = url.fileName().isEmpty() ? image.name() : url.fileName();
        }
        if (label.isEmpty())
            label = QStringLiteral("Picture");
        c.setPosition(it->first);
        c.setPosition(it->first + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        notepictures::insertImage(c, boxNaming(label, document.defaultFont()));
    }
}

// The RTF offered on the clipboard, if any: word processors' richest format.
QByteArray offeredRtf(const QMimeData &source)
{
    for (const char *type : {"text/rtf", "text/richtext", "application/rtf", "application/x-rtf"})
        if (source.hasFormat(QLatin1String(type))) {
            const QByteArray bytes = source.data(QLatin1String(type));
            if (bytes.trimmed().startsWith("{\\rtf"))
                return bytes;
        }
    return QByteArray();
}

QString offeredHtml(const QMimeData &source)
{
    if (source.hasHtml())
        return source.html();
    // Qt's own rich text, as another Qt program's copy offers it.
    return QString::fromUtf8(source.data(QStringLiteral("application/x-qrichtext")));
}

// Pictures take the font of the text before them, or of the paste's last text: what is typed
// after a picture then has a font of its own.
void givePicturesTheTextsFont(QTextDocument &document)
{
    QTextCharFormat text;
    std::vector<std::pair<int, int>> pictures; // position, length
    std::vector<QTextCharFormat> before;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                pictures.emplace_back(it.fragment().position(), it.fragment().length());
                before.push_back(text);
            } else {
                text = f;
            }
        }
    QTextCursor c(&document);
    c.beginEditBlock();
    for (size_t i = 0; i < pictures.size(); ++i) {
        const QTextCharFormat &font = before[i].hasProperty(QTextFormat::FontFamilies) ? before[i] : text;
        QTextCharFormat f;
        copyFontOf(font, f);
        c.setPosition(pictures[i].first);
        c.setPosition(pictures[i].first + pictures[i].second, QTextCursor::KeepAnchor);
        c.mergeCharFormat(f);
    }
    c.endEditBlock();
}

} // namespace

bool handles(const QMimeData &source)
{
    return source.hasHtml() || source.hasFormat(QStringLiteral("application/x-qrichtext")) ||
           !offeredRtf(source).isEmpty();
}

namespace {

QTextDocumentFragment keepableBy(const QMimeData &source, const QTextDocument &target, int paneWidth, bool ownReader)
{
    const QFont defaultFont = target.defaultFont();
    QFont plain = defaultFont;
    plain.setBold(false);
    plain.setItalic(false);
    plain.setUnderline(false);
    plain.setStrikeOut(false);
    QTextDocument kept;
    kept.setUndoRedoEnabled(false);
    kept.setDefaultFont(plain);
    bool read = false;
    bool endsWithParagraph = false;
    int pastedBlocks = 1;
    // A word processor's RTF is read as a note file is: its pictures come from its own \pict data.
    if (const QByteArray rtf = offeredRtf(source); !rtf.isEmpty() && rtf::readRtf(rtf, &kept)) {
        read = true;
        // the file's closing paragraph mark, when it left an empty paragraph
        pastedBlocks = kept.lastBlock().length() > 1 ? kept.blockCount() : kept.blockCount() - 1;
    }
    // HTML within what our own reader follows: written as the note file, in one pass.
    if (const QString html = read || !ownReader ? QString() : offeredHtml(source); !html.isEmpty()) {
        const QByteArray rtf = pastedhtml::toRtf(html, defaultFont, roomIn(target, paneWidth));
        if (!rtf.isEmpty() && rtf::readRtfWholeFonts(rtf, &kept)) {
            read = true;
            pastedBlocks = kept.blockCount() - 1; // every paragraph ends with a paragraph mark
        }
    }
    if (!read) {
        CarriedOnly pasted;
        pasted.setUndoRedoEnabled(false);
        pasted.setDefaultFont(defaultFont);
        if (source.hasImage())
            pasted.beside = qvariant_cast<QImage>(source.imageData());
        const QString html = offeredHtml(source);
        QTextCursor(&pasted).insertFragment(QTextDocumentFragment::fromHtml(pastedstyles::trimmed(html), &pasted));
        keepListNumbers(pasted, html);
        leaveOutUncarried(pasted);
        toNoteTerms(pasted);
        fitTables(pasted, roomIn(target, paneWidth));
        giveTextItsOwnFont(pasted, defaultFont);
        endsWithParagraph = pasted.toPlainText().endsWith(QChar::ParagraphSeparator);
        pastedBlocks = pasted.blockCount();
        // Through the note file's own writer and reader: what comes back is exactly what a
        // restart shows.
        kept.clear();
        if (!rtf::readRtf(rtf::writeRtf(pasted), &kept))
            return QTextDocumentFragment::fromPlainText(pasted.toPlainText());
    }
    fitTables(kept, roomIn(target, paneWidth));
    giveTextItsOwnFont(kept, plain);
    givePicturesTheTextsFont(kept);
    // The note file ends every note with a paragraph mark the pasted text did not have.
    if (!endsWithParagraph && kept.blockCount() > pastedBlocks && kept.lastBlock().length() == 1) {
        QTextCursor last(&kept);
        last.movePosition(QTextCursor::End);
        last.deletePreviousChar();
    }
    QTextCursor all(&kept);
    all.select(QTextCursor::Document);
    return all.selection();
}

} // namespace

QTextDocumentFragment keepable(const QMimeData &source, const QTextDocument &target, int paneWidth)
{
    return keepableBy(source, target, paneWidth, true);
}

namespace {

// HTML our own reader follows, offered without RTF, read straight in at the cursor (its tables
// fitted to the room); false, with nothing changed, when the reader does not follow it.
bool pasteOwnHtml(const QMimeData &source, QTextCursor &at, double room)
{
    if (!offeredRtf(source).isEmpty())
        return false;
    const QString html = offeredHtml(source);
    if (html.isEmpty())
        return false;
    const QByteArray rtf = pastedhtml::toRtf(html, at.document()->defaultFont(), room);
    if (rtf.isEmpty())
        return false;
    std::vector<QTextTable *> tables;
    const int end = rtf::readRtfWholeFontsAt(rtf, at, &tables);
    if (end < 0)
        return false;
    for (QTextTable *table : tables)
        fitTable(*table, room);
    at.setPosition(end);
    return true;
}

} // namespace

void paste(const QMimeData &source, QTextCursor &at, int paneWidth)
{
    const QTextDocument &target = *at.document();
    if (pasteOwnHtml(source, at, roomIn(target, paneWidth)))
        return;
    // our own reader did not follow it: a word processor's RTF, or Qt's import
    at.insertFragment(keepableBy(source, target, paneWidth, false));
}

QTextDocumentFragment keepableThroughQt(const QMimeData &source, const QTextDocument &target, int paneWidth)
{
    return keepableBy(source, target, paneWidth, false);
}

} // namespace pastedrichtext
