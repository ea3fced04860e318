// libFuzzer target for the RTF reader: any bytes must load without a crash, a hang or
// undefined behaviour; what was read is written back and read again, so the writer is
// exercised on whatever documents the reader can make.
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    if (!rtf::readRtf(bytes, &document))
        return 0;
    // Pictures are decoded only when painted: decode them here, small and full size.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                rtf::pictureImage(name, QSize(64, 64));
                rtf::pictureImage(name);
            }
    const QByteArray written = rtf::writeRtf(document);
    QTextDocument again;
    again.setUndoRedoEnabled(false);
    if (!rtf::readRtf(written, &again))
        std::abort(); // the writer must always produce RTF
    rtf::forgetPictures(); // each input starts afresh
    return 0;
}
