/*
 * Answers a copy's or drag's data from two places: the formats stored on this object itself come
 * first, and every other format is passed on to the owned toolkit data.
 */
#include "richtext/copiedselection.h"

CopiedSelection::CopiedSelection(QMimeData *toolkitData, const QString &plainText, const QStringList &pictureNames)
    : m_toolkit(toolkitData)
    , m_pictures(pictureNames)
{
    // Stored through QMimeData::setText, so the plain text is one of this object's own formats and
    // wins over any plain text the toolkit data offers.
    setText(plainText);
}

CopiedSelection::~CopiedSelection() = default;

QStringList CopiedSelection::formats() const
{
    QStringList all = QMimeData::formats(); // ours first: the plain text, a picture
    for (const QString &format : m_toolkit->formats())
        if (!all.contains(format))
            all << format;
    return all;
}

bool CopiedSelection::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QVariant CopiedSelection::retrieveData(const QString &mimeType, QMetaType type) const
{
    // Our own formats answer from QMimeData's storage; every other format is read from the
    // toolkit's data only when asked for here.
    if (QMimeData::formats().contains(mimeType))
        return QMimeData::retrieveData(mimeType, type);
    return m_toolkit->data(mimeType);
}
