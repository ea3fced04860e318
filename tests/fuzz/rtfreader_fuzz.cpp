// libFuzzer target for the RTF reader: any bytes must load without a crash, a hang or
// undefined behaviour; what was read is written back and read again, so the writer is
// exercised on whatever documents the reader can make.
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>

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
    const QByteArray written = rtf::writeRtf(document);
    QTextDocument again;
    again.setUndoRedoEnabled(false);
    if (!rtf::readRtf(written, &again))
        std::abort(); // the writer must always produce RTF
    return 0;
}
