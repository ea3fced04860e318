// Every Windows drawing (WMF, EMF) of the shared rich documents, drawn by us and by
// LibreOffice at the same size, looks alike: mean SSIM of the greyscale pictures on white
// (8x8 windows, step 4). Each drawing below its floor is named with its score; all scores are
// printed, and both drawings are left side by side in the build tree (metafile-likeness/).
// Skips where LibreOffice's drawing import or the shared documents are absent, except on CI.
#include "rtftestsupport.h"

#include "richtext/rtf/metafile.h"
#include "richtext/rtf/rtfpicture.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <iostream>

namespace {

using namespace rtftest;

struct Drawing {
    QString name;
    rtf::PictureInfo info;
};

// Every metafile picture group of a file, in order.
std::vector<Drawing> drawingsOf(const QString &path)
{
    std::vector<Drawing> out;
    const QByteArray rtfBytes = readFile(path);
    const QString base = QFileInfo(path).completeBaseName();
    qsizetype at = 0;
    int n = 0;
    while ((at = rtfBytes.indexOf("{\\pict", at)) >= 0) {
        rtf::PictureInfo info;
        const char *begin = rtfBytes.constData() + at + 6;
        const char *end = rtf::scanPictureGroup(begin, rtfBytes.constData() + rtfBytes.size(), &info, true);
        at = end - rtfBytes.constData();
        if (info.kind != rtf::PictureKind::Wmf && info.kind != rtf::PictureKind::Emf)
            continue;
        out.push_back({QStringLiteral("%1-%2.%3").arg(base).arg(n++).arg(info.kind == rtf::PictureKind::Wmf ? u"wmf"_qs : u"emf"_qs),
                       info});
    }
    return out;
}

// LibreOffice reads a WMF without the placeable header Windows files carry in RTF only by
// guessing; the header says its box and its size (1440 per inch) plainly.
QByteArray withPlaceableHeader(const rtf::PictureInfo &info)
{
    const QSizeF shown = rtf::displaySize(info);
    // the box is the metafile's window, as our player finds it
    const auto *p = reinterpret_cast<const uchar *>(info.data.constData());
    qint16 left = 0, top = 0, right = 0, bottom = 0;
    for (qint64 i = 18; i + 10 <= info.data.size();) {
        const qint64 words = qint64(p[i] | p[i + 1] << 8 | p[i + 2] << 16);
        const quint16 f = quint16(p[i + 4] | p[i + 5] << 8);
        if (words < 3 || words * 2 > info.data.size() - i || f == 0)
            break;
        const qint16 a = qint16(p[i + 6] | p[i + 7] << 8), b = qint16(p[i + 8] | p[i + 9] << 8);
        if (f == 0x020B)
            left = b, top = a;
        else if (f == 0x020C) {
            right = qint16(left + b), bottom = qint16(top + a);
            break;
        }
        i += words * 2;
    }
    if (right == left || bottom == top)
        return info.data;
    const double inch = std::abs(right - left) * 96.0 / std::max(1.0, shown.width());
    QByteArray h(22, '\0');
    auto put16 = [&](int at, int v) { h[at] = char(v & 0xFF), h[at + 1] = char((v >> 8) & 0xFF); };
    put16(0, 0xCDD7), put16(2, 0x9AC6), put16(6, left), put16(8, top), put16(10, right), put16(12, bottom);
    put16(14, int(std::lround(std::clamp(inch, 1.0, 32767.0))));
    quint16 sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum ^= quint16(uchar(h[i]) | uchar(h[i + 1]) << 8);
    put16(20, sum);
    return h + info.data;
}

QImage onWhite(const QImage &image)
{
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

double ssim(const QImage &a, const QImage &b)
{
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8), gb = b.convertToFormat(QImage::Format_Grayscale8);
    const double c1 = 6.5025, c2 = 58.5225;
    double total = 0;
    int windows = 0;
    for (int y = 0; y + 8 <= ga.height(); y += 4)
        for (int x = 0; x + 8 <= ga.width(); x += 4) {
            double ma = 0, mb = 0, va = 0, vb = 0, cov = 0;
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i) {
                    ma += ga.constScanLine(y + j)[x + i];
                    mb += gb.constScanLine(y + j)[x + i];
                }
            ma /= 64, mb /= 64;
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i) {
                    const double da = ga.constScanLine(y + j)[x + i] - ma, db = gb.constScanLine(y + j)[x + i] - mb;
                    va += da * da, vb += db * db, cov += da * db;
                }
            va /= 63, vb /= 63, cov /= 63;
            total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++windows;
        }
    return windows ? total / windows : 0;
}

// Drawings below this look different enough from LibreOffice's to be a fault of ours.
constexpr double floorScore = 0.80;
// Drawings measured below the floor (their score less 0.05): a drop under this is a
// regression. Most are Word's WMF copies of shapes drawn with records the player does not
// know yet (the framed box or the bitmap they hold is shown), or PNG and JPEG pictures Word
// labelled as WMF that LibreOffice shows at another crop; the rest differ in fonts. The
// canvas and header pictures are bitmaps with see-through parts (a mask ORed, the image ANDed):
// we show them as Windows does on white paper, LibreOffice washes them out.
const std::map<QString, double> exceptions = {
    {u"ckeditor-ck4pfw-drawnobject-word365-chrome-0.wmf"_qs, 0.00},
    {u"ckeditor-ck4pfw-inheader-word365-chrome-1.wmf"_qs, 0.35},
    {u"ckeditor-ck4pfw-inheader-word365-chrome-2.wmf"_qs, 0.34},
    {u"ckeditor-ck4pfw-unsupportedformats-word365-chrome-3.wmf"_qs, 0.42},
    {u"ckeditor-ck5pfo-shapes-online-offline-input.chrome.word2016-0.wmf"_qs, 0.28},
    {u"ckeditor-ck5pfo-shapes-online-offline-input.chrome.word2016-1.wmf"_qs, 0.67},
    {u"ckeditor-ck5pfo-shapes-online-offline-input.chrome.word2016-2.wmf"_qs, 0.75},
    {u"ckeditor-ck4pfw-canvas-word2013_win-chrome-1.wmf"_qs, 0.54},
    {u"ckeditor-ck4pfw-canvas-word2013_win-chrome-4.wmf"_qs, 0.54},
    {u"ckeditor-ck4pfw-shapes_and_online_and_offline_image-word2013_win-chrome-2.wmf"_qs, 0.01},
    {u"kota7-striprtf-amenimo-0.wmf"_qs, 0.06},
    {u"ckeditor-ck4pastetools-hyperlinkedimage_win-0.wmf"_qs, 0.16},
    {u"ckeditor-ck4pfw-shapes_and_online_and_offline_image-word2013_win-chrome-1.wmf"_qs, 0.17},
    {u"apache-tika-testrtfembeddedfiles-1.wmf"_qs, 0.23},
    {u"apache-tika-testrtfembeddedfiles-7.wmf"_qs, 0.25},
    {u"apache-tika-testrtfembeddedfiles-25.wmf"_qs, 0.27},
    {u"apache-tika-testrtfembeddedfiles-21.wmf"_qs, 0.28},
    {u"apache-tika-testrtfembeddedfiles-3.wmf"_qs, 0.30},
    {u"apache-tika-testrtfembeddedfiles-11.wmf"_qs, 0.31},
    {u"apache-tika-testrtfembeddedfiles-27.wmf"_qs, 0.32},
    {u"apache-tika-testrtfembeddedfiles-9.wmf"_qs, 0.33},
    {u"apache-tika-testrtfembeddedfiles-19.wmf"_qs, 0.34},
    {u"apache-tika-testrtfembeddedfiles-17.wmf"_qs, 0.34},
    {u"apache-tika-testrtfembeddedfiles-15.wmf"_qs, 0.34},
    {u"apache-tika-testrtfembeddedfiles-23.wmf"_qs, 0.35},
    {u"apache-tika-testrtfembeddedfiles-5.wmf"_qs, 0.41},
    {u"apache-tika-testrtfembeddedfiles-13.wmf"_qs, 0.44},
    {u"phprtflite-phprtflite-image_from_strings-0.wmf"_qs, 0.47},
    {u"phprtflite-phprtflite-image_from_strings-1.wmf"_qs, 0.47},
    {u"apache-tika-test_embedded_package-1.wmf"_qs, 0.68},
    {u"ckeditor-ck4pfw-unsupportedformats-word365-chrome-2.wmf"_qs, 0.68},
    {u"ckeditor-ck4plo-inheaderfooter-lo7-chrome-0.wmf"_qs, 0.54},
    {u"ckeditor-ck4plo-animatedgif-lo7-chrome-0.wmf"_qs, 0.74}, // we draw its EMF whole, LibreOffice crops it
};

TEST(MetafileLikeness, DrawnLikeLibreOfficeDrawsThem)
{
    // On CI (scripts/install-deps --test installs LibreOffice's drawing import) a missing
    // piece is a failure, not a skip.
    const bool onCi = qEnvironmentVariableIsSet("CI");
    const QString samples = samplesDir();
    if (samples.isEmpty()) {
        if (onCi)
            FAIL() << "the shared documents (QUILLORY_SAMPLES_DIR) are not here";
        GTEST_SKIP() << "the shared documents are not here";
    }
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty() || !QFileInfo::exists(QStringLiteral("/usr/lib/libreoffice/program/libsdlo.so"))) {
        if (onCi)
            FAIL() << "LibreOffice with its drawing import (libreoffice-draw) is not installed";
        GTEST_SKIP() << "LibreOffice with its drawing import (libreoffice-draw) is not installed";
    }
    std::vector<Drawing> drawings;
    for (const QString &name : QDir(samples + u"/rich"_qs).entryList({u"*.rtf"_qs}, QDir::Files, QDir::Name))
        for (Drawing &d : drawingsOf(samples + u"/rich/"_qs + name))
            drawings.push_back(std::move(d));
    ASSERT_GT(drawings.size(), 20u);
    QTemporaryDir work;
    QStringList inputs;
    for (const Drawing &d : drawings) {
        QFile f(work.filePath(d.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(d.info.kind == rtf::PictureKind::Wmf ? withPlaceableHeader(d.info) : d.info.data);
        inputs << f.fileName();
    }
    const QString out = work.filePath(u"lo"_qs);
    QProcess lo;
    lo.start(soffice, QStringList{u"-env:UserInstallation=file://"_qs + work.filePath(u"profile"_qs), u"--headless"_qs,
                                  u"--convert-to"_qs, u"png"_qs, u"--outdir"_qs, out} + inputs);
    ASSERT_TRUE(lo.waitForFinished(900'000));
    const QString keep = QDir::currentPath() + u"/metafile-likeness"_qs;
    QDir().mkpath(keep);
    std::vector<std::pair<double, QString>> scores;
    int converted = 0;
    for (const Drawing &d : drawings) {
        const QImage page(out + u'/' + QFileInfo(d.name).completeBaseName() + u".png"_qs);
        if (page.isNull()) {
            std::cout << "LibreOffice drew nothing of " << d.name.toStdString() << "\n";
            continue;
        }
        ++converted;
        // LibreOffice draws the picture at its own size in the middle of a page: that part is
        // compared (an EMF's frame, a WMF's size from the header written above).
        const QSizeF natural = QSizeF(d.info.width, d.info.height) * (96.0 / 2540);
        QSizeF own = rtf::displaySize(d.info);
        if (d.info.kind == rtf::PictureKind::Emf && d.info.data.size() >= 40) {
            const auto *h = reinterpret_cast<const uchar *>(d.info.data.constData());
            auto at = [&](int o) { return qint32(h[o] | h[o + 1] << 8 | h[o + 2] << 16 | quint32(h[o + 3]) << 24); };
            own = QSizeF(at(32) - at(24), at(36) - at(28)) * (96.0 / 2540);
        }
        const QRect part = QRect(QPoint(qRound((page.width() - own.width()) / 2), qRound((page.height() - own.height()) / 2)),
                                 own.toSize())
                               .intersected(page.rect());
        if (part.width() < 8 || part.height() < 8)
            continue;
        const QImage theirs = page.copy(part);
        QImage ours = rtf::drawMetafile(d.info.data,
                                        d.info.kind == rtf::PictureKind::Wmf ? rtf::MetafileKind::Wmf
                                                                             : rtf::MetafileKind::Emf,
                                        theirs.size(), natural);
        if (ours.isNull()) // not drawn: what the pane shows instead (a PNG or JPEG Word labelled so)
            ours = rtf::decodePicture(d.info, theirs.size()).scaled(theirs.size(), Qt::IgnoreAspectRatio,
                                                                    Qt::SmoothTransformation);
        const QImage a = onWhite(ours.isNull() ? QImage(theirs.size(), QImage::Format_ARGB32) : ours);
        const QImage b = onWhite(theirs);
        const double score = ours.isNull() ? 0.0 : ssim(a, b);
        scores.emplace_back(score, d.name);
        QImage side(a.width() * 2 + 4, a.height(), QImage::Format_RGB32);
        side.fill(Qt::red);
        {
            QPainter painter(&side);
            painter.drawImage(0, 0, a);
            painter.drawImage(a.width() + 4, 0, b);
        }
        side.save(keep + u'/' + d.name + u".png"_qs);
        const auto exception = exceptions.find(d.name);
        const double floor = exception == exceptions.end() ? floorScore : exception->second;
        EXPECT_GE(score, floor) << d.name.toStdString() << " looks unlike LibreOffice's drawing: SSIM " << score;
    }
    std::sort(scores.begin(), scores.end());
    for (const auto &[score, name] : scores)
        std::cout << "SSIM " << score << "  " << name.toStdString() << "\n";
    EXPECT_GT(converted, int(drawings.size()) / 2) << "LibreOffice converted too few to compare";
}

} // namespace
