/*
 * Sizes and paints every image object in a document through one shared handler. Names with the
 * store's scheme are drawn by rtf::pictureImage, other names come from the document's resources,
 * and a dashed box with a label is drawn when neither gives an image. Clipboard data is checked by
 * holdsImage and imageBeforeText. insertImage then keeps PNG or JPEG bytes as they are, or decodes
 * the image and encodes it as PNG, and adds the result to the picture store. pictureAt maps a
 * point back to a picture's position, and addSelectedPicture puts the first picture in a selection
 * on copied data.
 */
#include "richtext/notepictures.h"

#include "richtext/ownfont.h"
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfpicture.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace notepictures {

namespace {

// Draws the image formats of a document: ours from the store, others from the document's
// resources; a framed box with a label where there is nothing to draw.
class PictureHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // The size is the format's own width and height. If either is missing or not positive, the
    // resource image's size is used, or 64 by 64 when there is none.
    QSizeF intrinsicSize(QTextDocument *document, int, const QTextFormat &format) override
    {
        const QTextImageFormat f = format.toImageFormat();
        QSizeF size(f.width(), f.height());
        if (size.width() <= 0 || size.height() <= 0) {
            const QImage image = resourceImage(document, f.name());
            size = image.isNull() ? QSizeF(64, 64) : QSizeF(image.size());
        }
        // Wider than the pane: shown narrower, in proportion; the stored size stays.
        const QTextFrameFormat root = document->rootFrame()->frameFormat();
        // Example: text width 600, document margin 4, root margins 0 gives a room of 600 - 8 - 8 =
        // 584, so a 1000 by 500 picture is shown 584 by 292. With no text width set, or a room of
        // 16 or less, the size is left as it is.
        const double room =
            document->textWidth() - 2 * document->documentMargin() - root.leftMargin() - root.rightMargin() - 8;
        if (document->textWidth() > 0 && room > 16 && size.width() > room)
            size = QSizeF(room, size.height() * room / size.width());
        return size;
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int,
                    const QTextFormat &format) override
    {
        const QString name = format.toImageFormat().name();
        // The picture is asked for at device pixels: a 100 by 50 rect at ratio 2 requests 200 by
        // 100. expandedTo keeps at least 1 by 1 for an empty rect.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSize fit = (rect.size() * ratio).toSize().expandedTo(QSize(1, 1));
        QString label;
        // Only a store picture can fill label. For a resource name the label stays empty, and the
        // placeholder then reads "Picture".
        QImage image = name.startsWith(QLatin1String(rtf::pictureScheme)) ? rtf::pictureImage(name, fit, &label)
                                                                          : resourceImage(document, name);
        if (!image.isNull()) {
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(rect, image);
            painter->restore();
            return;
        }
        // The 1 px dashed frame is inset by half a pixel so that it stays inside rect. The label
        // uses 80% of the font, never below 6 pt.
        painter->save();
        painter->setPen(QPen(Qt::gray, 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->setPen(Qt::darkGray);
        QFont small = painter->font();
        small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
        painter->setFont(small);
        painter->drawText(rect.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                          label.isEmpty() ? QStringLiteral("Picture") : label);
        painter->restore();
    }

private:
    // A resource can come back as a QImage, a QPixmap or encoded bytes. Any other kind, or none,
    // gives a null image.
    static QImage resourceImage(QTextDocument *document, const QString &name)
    {
        const QVariant data = document->resource(QTextDocument::ImageResource, QUrl(name));
        if (data.userType() == QMetaType::QImage)
            return data.value<QImage>();
        if (data.userType() == QMetaType::QPixmap)
            return data.value<QPixmap>().toImage();
        if (data.userType() == QMetaType::QByteArray)
            return QImage::fromData(data.toByteArray());
        return QImage();
    }
};

// Created on first use and never deleted. Every document registers this same object.
PictureHandler *handler()
{
    static auto *h = new PictureHandler;
    return h;
}

// The encoded image on the clipboard, when it is PNG or JPEG (kept as it is).
QByteArray encodedImage(const QMimeData *source, bool *jpeg)
{
    // The types are tried in this order and the first one with bytes wins. Both "image/jpeg" and
    // "image/jpg" count as JPEG, because the letter after "image/" is checked.
    for (const char *type : {"image/png", "image/jpeg", "image/jpg"}) {
        if (source->hasFormat(QLatin1String(type))) {
            const QByteArray bytes = source->data(QLatin1String(type));
            if (!bytes.isEmpty()) {
                *jpeg = type[6] == 'j';
                return bytes;
            }
        }
    }
    return QByteArray();
}

} // namespace

void drawPicturesOf(QTextDocument *document)
{
    document->documentLayout()->registerHandler(QTextFormat::ImageObject, handler());
}

bool holdsImage(const QMimeData *source)
{
    if (!source)
        return false;
    // Either application image data or any MIME type under "image/".
    if (source->hasImage())
        return true;
    for (const QString &format : source->formats())
        if (format.startsWith(QLatin1String("image/")))
            return true;
    return false;
}

bool imageBeforeText(const QMimeData *source)
{
    if (!holdsImage(source))
        return false;
    if (!source->hasText())
        return true;
    const QString text = source->text().trimmed();
    if (text.isEmpty())
        return true;
    const QUrl url(text, QUrl::StrictMode);
    return !text.contains(u' ') && !text.contains(u'\n') && url.isValid() && !url.scheme().isEmpty();
}

int pictureAt(QTextDocument *document, QPointF point)
{
    // ExactHit gives -1 for a point that falls on no character.
    const int hit = document->documentLayout()->hitTest(point, Qt::ExactHit);
    // A click on a picture's right half hits the position after it.
    for (const int at : {hit, hit - 1}) {
        // Each candidate must be an object replacement character. The point must lie between the x
        // of the positions before and after it (min and max cover right-to-left lines) and within
        // its line's height.
        if (at < 0 || document->characterAt(at) != QChar::ObjectReplacementCharacter)
            continue;
        const QTextBlock block = document->findBlock(at);
        const QTextLayout *layout = block.layout();
        const int inBlock = at - block.position();
        const QTextLine line = layout ? layout->lineForTextPosition(inBlock) : QTextLine();
        if (!line.isValid())
            continue;
        const QPointF origin = document->documentLayout()->blockBoundingRect(block).topLeft();
        const qreal x1 = origin.x() + line.cursorToX(inBlock), x2 = origin.x() + line.cursorToX(inBlock + 1);
        const qreal top = origin.y() + line.y();
        if (point.x() < std::min(x1, x2) || point.x() > std::max(x1, x2) || point.y() < top ||
            point.y() > top + line.height())
            continue;
        // A cursor reports the format of the character before it, so the one at `at`. Only an
        // image format counts, since other objects also use the replacement character.
        QTextCursor c(document);
        c.setPosition(at + 1);
        if (c.charFormat().isImageFormat())
            return at;
    }
    return -1;
}

bool insertImage(QTextCursor &cursor, const QImage &image, const QByteArray &encoded, bool jpeg)
{
    // With no bytes, the image is encoded as PNG and jpeg is forced to false. With bytes but no
    // size, the size is read from the encoded header without decoding the image.
    QByteArray bytes = encoded;
    QSize pixels = image.size();
    if (bytes.isEmpty()) {
        if (image.isNull())
            return false;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return false;
        jpeg = false;
    } else if (pixels.isEmpty()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        pixels = reader.size();
    }
    // An empty size, including the invalid size of an unreadable header, or a side over
    // rtf::maxPictureSide gives false, and nothing is inserted.
    if (pixels.isEmpty() || pixels.width() > rtf::maxPictureSide || pixels.height() > rtf::maxPictureSide)
        return false;
    // Shown at its pixel size at 96 per inch, the size a screenshot has on the screen.
    const QSizeF shown(pixels);
    // The store gives the picture a name, and the inserted format refers to it by that name at the
    // shown size.
    const QString name = rtf::addPicture(rtf::pictureGroup(bytes, jpeg, pixels, shown));
    QTextImageFormat picture = rtf::pictureFormat(name, shown);
    // What is typed after the picture takes the font of the text it went into.
    copyFontOf(cursor.charFormat(), picture);
    cursor.insertImage(picture);
    return true;
}

bool insertImage(QTextCursor &cursor, const QMimeData *source)
{
    if (!holdsImage(source))
        return false;
    bool jpeg = false;
    const QByteArray encoded = encodedImage(source, &jpeg);
    // The bytes are taken as they are only when their header gives a size and a reader can decode
    // them. Otherwise the code falls through to decoding.
    if (!encoded.isEmpty()) {
        QBuffer buffer;
        buffer.setData(encoded);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (reader.size().isValid() && reader.canRead())
            return insertImage(cursor, QImage(), encoded, jpeg);
    }
    // Another kind (BMP, GIF, …): Qt decodes it, it is kept as PNG.
    QImage image = qvariant_cast<QImage>(source->imageData());
    // When no application image data exists, each "image/" format is decoded in turn until one
    // succeeds. A null image in the end makes the other overload return false.
    if (image.isNull()) {
        for (const QString &format : source->formats()) {
            if (format.startsWith(QLatin1String("image/"))) {
                image = QImage::fromData(source->data(format));
                if (!image.isNull())
                    break;
            }
        }
    }
    return insertImage(cursor, image);
}

void addSelectedPicture(const QTextCursor &selection, QMimeData *data)
{
    if (!selection.hasSelection() || !selection.document())
        return;
    const int from = selection.selectionStart(), to = selection.selectionEnd();
    // Blocks are walked from the one holding the selection's start, while they begin before its
    // end. Fragments wholly outside [from, to) or without an image format are skipped.
    for (QTextBlock block = selection.document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() <= from || fragment.position() >= to ||
                !fragment.charFormat().isImageFormat())
                continue;
            const QImage image = rtf::pictureImage(fragment.charFormat().toImageFormat().name());
            // The walk stops at the first picture fragment even when no image is produced for it.
            // In that case data is left unchanged.
            if (!image.isNull())
                data->setImageData(image);
            return;
        }
    }
}

} // namespace notepictures

#include "notepictures.moc"
