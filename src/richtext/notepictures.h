#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>

class QMimeData;
class QTextCursor;
class QTextDocument;

// Pictures in a note pane: drawn from the picture store at their size (narrower when the pane
// is), pasted or dropped from other programs, copied out as images.
namespace notepictures {

// Makes the document draw our pictures. Any layout the document gets must be given it again.
void drawPicturesOf(QTextDocument *document);

// Whether the data holds an image that pasting or dropping puts into the note.
bool holdsImage(const QMimeData *source);
// Whether pasting takes the image rather than the text that comes with it: a browser's "Copy
// image" brings the image and its address, a word processor's text may bring a picture of it.
bool imageBeforeText(const QMimeData *source);
// Inserts that image at the cursor (one undo step); false when there is none. JPEG stays JPEG,
// anything else is kept as PNG.
bool insertImage(QTextCursor &cursor, const QMimeData *source);
// Inserts encoded image bytes (PNG or JPEG) or, when empty, the image as PNG.
bool insertImage(QTextCursor &cursor, const QImage &image, const QByteArray &encoded = QByteArray(),
                 bool jpeg = false);

// The position of the picture at a point of the document (its coordinates), or -1.
int pictureAt(QTextDocument *document, QPointF point);

// Adds the selection's first picture to copied data as an image, for other programs.
void addSelectedPicture(const QTextCursor &selection, QMimeData *data);

} // namespace notepictures
