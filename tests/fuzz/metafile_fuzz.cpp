// libFuzzer target for the picture path of drawings: any bytes, taken as a WMF, an EMF or a
// Macintosh PICT of a picture group, must draw or give a null image without a crash, a hang,
// undefined behaviour or a runaway allocation. The first byte picks the kind and the cropping,
// the next two the size it is shown at.
#include "richtext/rtf/metafile.h"
#include "richtext/rtf/rtfpicture.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    rtf::PictureInfo info;
    info.kind = data[0] & 8 ? rtf::PictureKind::MacPict : data[0] & 1 ? rtf::PictureKind::Emf : rtf::PictureKind::Wmf;
    if (data[0] & 2) {
        info.cropLeft = 150;
        info.cropBottom = -30;
    }
    info.goalWidth = 15 * (16 + data[1]);
    info.goalHeight = 15 * (16 + data[2]);
    info.width = data[0] & 4 ? 0 : 5000;
    info.height = 3000;
    info.data = QByteArray(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));
    const QSize fit(16 + data[1], 16 + data[2]);
    QString label;
    const QImage image = rtf::decodePicture(info, fit, &label);
    if (image.isNull() && label.isEmpty())
        __builtin_trap(); // a picture that cannot be shown always says what it is
    return 0;
}
