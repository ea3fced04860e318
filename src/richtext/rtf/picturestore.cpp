/*
 * Keeps one process-wide store, guarded by a single mutex, that maps each picture group's exact
 * bytes to a name and maps the name back to the bytes. Identical groups share one name, and new
 * names come from a counter that is never reset, not even by forgetPictures. pictureImage decodes
 * a group only when it is asked for, and it caches results most-recent-first, trimmed by their
 * byte size. Documents report the names they can still reach, and forgetPicturesExcept drops every
 * other name unless a PictureHold counts it. pictureGroupFor turns an image format back into a
 * group for writing.
 */
#include "richtext/rtf/picturestore.h"

#include "richtext/rtf/rtfpicture.h"

#include <QBuffer>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

#include <list>

namespace rtf {

namespace {

// One cache entry: the name and fit it was decoded for, the image (null when decoding failed,
// which is cached too) and the label for that case.
struct Decoded {
    QString name;
    QSize fit;
    QImage image;
    QString label;
};

// nameOfGroup and groupOfName are inverse maps: every insert and removal below touches both, so a
// name and its bytes always come and go together.
struct Store {
    QMutex mutex;
    QHash<QByteArray, QString> nameOfGroup;
    QHash<QString, QByteArray> groupOfName;
    qint64 next = 1;
    // Names held by copies (PictureHold), with how many hold each.
    QHash<QString, int> held;
    // Recently painted pictures, most recent first; bounded by the bytes they take.
    std::list<Decoded> decoded;
    qint64 decodedBytes = 0;
};

// Cap on cached image bytes; the newest entry stays even if it alone is larger.
constexpr qint64 decodedBudget = 96LL * 1024 * 1024;

Store &store()
{
    static Store s;
    return s;
}

} // namespace

QString addPicture(const QByteArray &group)
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    // Lookup is by the exact bytes, so a group read twice gets its first name back.
    const auto known = s.nameOfGroup.constFind(group);
    if (known != s.nameOfGroup.cend())
        return known.value();
    // For example, the third new group gets the scheme followed by "3".
    const QString name = QLatin1String(pictureScheme) + QString::number(s.next++);
    s.nameOfGroup.insert(group, name);
    s.groupOfName.insert(name, group);
    return name;
}

QByteArray pictureGroupNamed(const QString &name)
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    return s.groupOfName.value(name);
}

QImage pictureImage(const QString &name, QSize fit, QString *label)
{
    Store &s = store();
    QByteArray group;
    {
        QMutexLocker lock(&s.mutex);
        for (auto it = s.decoded.begin(); it != s.decoded.end(); ++it) {
            if (it->name == name && it->fit == fit) {
                // splice moves the hit to the front without copying it, so it is the last to be
                // trimmed.
                s.decoded.splice(s.decoded.begin(), s.decoded, it);
                if (label)
                    *label = it->label;
                return it->image;
            }
        }
        // The bytes are copied under the lock and decoded without it, so other threads are not
        // blocked; two threads may then decode the same picture and push two entries.
        group = s.groupOfName.value(name);
    }
    Decoded d{name, fit, QImage(), QString()};
    // A group of six bytes or fewer (an unknown name gives an empty one) is not decoded: null
    // image, "Picture" label.
    if (group.size() > 6) {
        PictureInfo info;
        const char *begin = group.constData();
        // the group's own words start after "{\pict" (or whatever opened it)
        const qsizetype at = group.indexOf("\\pict");
        // at + 5 steps past "\pict"; without it, decoding starts one byte in, past the brace.
        scanPictureGroup(begin + (at < 0 ? 1 : at + 5), begin + group.size(), &info, true);
        d.image = decodePicture(info, fit, &d.label);
    } else {
        d.label = QStringLiteral("Picture");
    }
    if (label)
        *label = d.label;
    QMutexLocker lock(&s.mutex);
    // A null image counts zero bytes.
    s.decodedBytes += d.image.sizeInBytes();
    s.decoded.push_front(d);
    // Oldest entries go first until the total fits, but never the one just added.
    while (s.decodedBytes > decodedBudget && s.decoded.size() > 1) {
        s.decodedBytes -= s.decoded.back().image.sizeInBytes();
        s.decoded.pop_back();
    }
    return d.image;
}

void forgetPictures()
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    s.nameOfGroup.clear();
    s.groupOfName.clear();
    s.decoded.clear();
    s.decodedBytes = 0;
}

void addPictureNamesOf(const QTextDocument &document, QSet<QString> *names)
{
    const QLatin1String scheme(pictureScheme);
    // Undo steps keep the formats of removed text, so while any exist every image format the
    // document holds counts, not only those still in its text.
    if (document.isUndoAvailable() || document.isRedoAvailable()) {
        for (const QTextFormat &format : document.allFormats())
            if (format.isImageFormat())
                if (const QString name = format.toImageFormat().name(); name.startsWith(scheme))
                    names->insert(name);
        return;
    }
    for (const QString &name : pictureNamesBetween(document, 0, document.characterCount()))
        names->insert(name);
}

QStringList pictureNamesBetween(const QTextDocument &document, int from, int to)
{
    const QLatin1String scheme(pictureScheme);
    QStringList names;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to; block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Skips fragments wholly outside [from, to): with from 10, a fragment at 8 of length 2
            // ends at 10 and is skipped.
            if (fragment.position() + fragment.length() <= from || fragment.position() >= to)
                continue;
            if (const QTextCharFormat f = fragment.charFormat(); f.isImageFormat())
                if (const QString name = f.toImageFormat().name(); name.startsWith(scheme) && !names.contains(name))
                    names << name;
        }
    return names;
}

bool holdsPictures()
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    // Names counted by a PictureHold alone do not count here.
    return !s.groupOfName.isEmpty() || !s.decoded.empty();
}

int forgetPicturesExcept(const QSet<QString> &live)
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    const auto kept = [&](const QString &name) { return live.contains(name) || s.held.contains(name); };
    int forgotten = 0;
    for (auto it = s.groupOfName.begin(); it != s.groupOfName.end();) {
        if (kept(it.key())) {
            ++it;
            continue;
        }
        // The inverse entry is removed before erase invalidates the iterator that points to it.
        s.nameOfGroup.remove(it.value());
        it = s.groupOfName.erase(it);
        ++forgotten;
    }
    for (auto it = s.decoded.begin(); it != s.decoded.end();) {
        if (kept(it->name)) {
            ++it;
            continue;
        }
        s.decodedBytes -= it->image.sizeInBytes();
        it = s.decoded.erase(it);
    }
    // Hash memory is given back only when something was removed.
    if (forgotten > 0) {
        s.nameOfGroup.squeeze();
        s.groupOfName.squeeze();
    }
    return forgotten;
}

PictureHold::PictureHold(const QStringList &names)
    : m_names(names)
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    // Counts per occurrence: a name listed twice is counted twice, and the destructor takes both
    // back.
    for (const QString &name : m_names)
        ++s.held[name];
}

PictureHold::~PictureHold()
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    for (const QString &name : m_names)
        if (auto it = s.held.find(name); it != s.held.end() && --it.value() <= 0)
            s.held.erase(it);
}

QTextImageFormat pictureFormat(const QString &name, QSizeF shown)
{
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(shown.width());
    f.setHeight(shown.height());
    return f;
}

QByteArray pictureGroupFor(const QTextDocument &document, const QTextImageFormat &format)
{
    const QString name = format.name();
    if (name.startsWith(QLatin1String(pictureScheme)))
        return pictureGroupNamed(name);
    // An image another way put into the document (pasted HTML): written as PNG.
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(name));
    QImage image;
    if (resource.userType() == QMetaType::QImage)
        image = resource.value<QImage>();
    else if (resource.userType() == QMetaType::QPixmap)
        image = resource.value<QPixmap>().toImage();
    else if (resource.userType() == QMetaType::QByteArray)
        image.loadFromData(resource.toByteArray());
    if (image.isNull())
        return QByteArray();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // A width or height of zero or less falls back to the image's own pixel size.
    const QSizeF shown(format.width() > 0 ? format.width() : image.width(),
                       format.height() > 0 ? format.height() : image.height());
    return pictureGroup(png, false, image.size(), shown);
}

} // namespace rtf
