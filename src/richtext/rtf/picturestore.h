#pragma once

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTextFormat>

class QTextDocument;
class QTextImageFormat;

// The pictures of all notes, by name. A picture keeps its whole {\pict …} group: the writer
// puts back exactly what was read, and the pane decodes it only when it is painted. Names hold
// a number that is never given twice, so a picture copied from one note to the other (its
// name travels in the copied text) still finds its bytes.
namespace rtf {

// The name's prefix; an image format whose name starts so is ours.
inline constexpr char pictureScheme[] = "quillory-picture:";

// Groups kept as read that are not pictures (footnotes, comments, headers, footers): how the
// pane shows their character (a KeptLook). Pictures, objects and shapes have none.
inline constexpr int keptLookProperty = QTextFormat::UserProperty + 0x4b50;
enum class KeptLook { Unseen = 1, Mark = 2 };
// A run that stands for a footnote's number (\chftn): its digits are written as that word.
inline constexpr int footnoteMarkProperty = QTextFormat::UserProperty + 0x4b51;
// A field's result (a date, a page number, a table of contents): its {\*\fldinst …} group as
// read (a QByteArray), written back around the runs that carry it.
inline constexpr int fieldInstructionProperty = QTextFormat::UserProperty + 0x4b60;

// Keeps a picture group; the same bytes get the same name again.
QString addPicture(const QByteArray &group);
// The picture group kept under the name; empty when none is.
QByteArray pictureGroupNamed(const QString &name);
// The picture decoded to at most `fit` (device pixels; null: full size), from a small cache.
// Null when it cannot be shown, *label then names it.
QImage pictureImage(const QString &name, QSize fit = QSize(), QString *label = nullptr);

// Forgets every picture (for tools that read many unrelated files, such as the fuzzer).
void forgetPictures();

// The names of our pictures and kept groups a document can still bring back: those in its
// text and, while it has undo or redo steps, every one it has held (a document keeps the
// formats of removed text for its undo steps).
void addPictureNamesOf(const QTextDocument &document, QSet<QString> *names);
// The names of our pictures in [from, to) of a document.
QStringList pictureNamesBetween(const QTextDocument &document, int from, int to);
// Whether any picture or kept group is in memory.
bool holdsPictures();
// Forgets the pictures named neither in `live` nor by a living PictureHold, with their decoded
// images; the number forgotten. Their names are never given again.
int forgetPicturesExcept(const QSet<QString> &live);

// Keeps the named pictures while it lives: copied text that names them can be pasted later.
class PictureHold {
public:
    explicit PictureHold(const QStringList &names);
    ~PictureHold();
    PictureHold(const PictureHold &) = delete;
    PictureHold &operator=(const PictureHold &) = delete;

private:
    QStringList m_names;
};

// An image format showing the named picture at `shown` pixels (96 per inch).
QTextImageFormat pictureFormat(const QString &name, QSizeF shown);

// A picture group for an image format: ours as kept, another image of the document (a
// resource) as a new PNG group. Empty when there is nothing to write.
QByteArray pictureGroupFor(const QTextDocument &document, const QTextImageFormat &format);

} // namespace rtf
