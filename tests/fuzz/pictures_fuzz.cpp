// libFuzzer target for the picture decoders: any bytes as a {\pict} group's contents and as
// the picture data of each kind must decode, or be refused, without a crash or a hang.
// The first byte picks the kind and the scanning; the rest is the picture.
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
    if (size < 1)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 0x80) {
        // The group as it stands in a file: "\pict" already read, words, hex or \bin, "}".
        rtf::PictureInfo info;
        rtf::scanPictureGroup(bytes.constData(), bytes.constData() + bytes.size(), &info, true);
        rtf::displaySize(info);
        rtf::decodePicture(info, QSize(48, 48));
        return 0;
    }
    // Raw picture bytes of a kind, with sizes taken from the start of the data.
    rtf::PictureInfo info;
    info.kind = static_cast<rtf::PictureKind>(data[0] % 9);
    info.data = QByteArray(bytes); // decoders may keep it: a deep copy
    if (bytes.size() >= 8) {
        const auto number = [&](int at) { return int(uint8_t(bytes[at])) | int(uint8_t(bytes[at + 1])) << 8; };
        info.width = number(0) - 64;
        info.height = number(2) - 64;
        info.bitmapWidthBytes = number(4) % 4096;
        info.bitmapBitsPixel = uint8_t(bytes[6]) % 33;
        info.cropLeft = int8_t(bytes[7]) * 100;
        info.data = bytes.mid(8);
    }
    QString label;
    rtf::displaySize(info);
    rtf::decodePicture(info, QSize(), &label);
    rtf::decodePicture(info, QSize(32, 24), &label);
    return 0;
}
