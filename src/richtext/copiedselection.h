#pragma once

#include "richtext/rtf/picturestore.h"

#include <QMimeData>

#include <memory>

// What a copy or a drag of a note's selection offers: the toolkit's own rich formats (made
// only when a program asks for them) and, as plain text, ours. The toolkit's plain text keeps
// the document's own marks and runs a table's cells together, and it would be written over
// ours when its rich formats are made. The pictures it names stay in memory while it lives.
class CopiedSelection : public QMimeData {
    Q_OBJECT
public:
    CopiedSelection(QMimeData *toolkitData, const QString &plainText, const QStringList &pictureNames = {});
    ~CopiedSelection() override;

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    std::unique_ptr<QMimeData> m_toolkit;
    rtf::PictureHold m_pictures;
};
