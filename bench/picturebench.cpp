// A note with 30 screenshots (1280 x 800 PNG) and text between them, against Qt's floors.
//   picturebench [--runs N] NOTE.rtf     writes the note when it is missing, then prints a table
//   picturebench --rss NOTE.rtf          loads it into a pane and paints it once; prints the peak
//                                        resident memory and what loading added to it
// Steps:
//   load     read the file, the reader, the pane's first painted screen (800 x 600)
//   decode   Qt alone: QImage::fromData of the 30 PNGs (bytes ready), the floor of "load"
//   write    our writer of the loaded document
//   toHtml   QTextDocument::toHtml of the same document; it writes only <img src="..."> for a picture
//   toHtml + picture data   toHtml and the 30 PNGs' bytes as base64 data URIs: what an HTML note that
//            keeps its pictures must write at least, the floor of "write" for a note of pictures
#include "richtext/richedit.h"
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfpicture.h"
#include "richtext/rtf/rtfwriter.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int pictures = 30;

// A screenshot-like picture: window frames, lines of text, a photo with noise.
QByteArray screenshot(int n)
{
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter p(&image);
    QRandomGenerator random(quint32(n + 1));
    p.fillRect(0, 0, 1280, 32, QColor(40, 60, 90 + n));
    for (int w = 0; w < 3; ++w) {
        const QRect frame(40 + w * 400, 60 + w * 40, 380, 600);
        p.fillRect(frame, Qt::white);
        p.setPen(QColor(120, 120, 120));
        p.drawRect(frame);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        p.setFont(font);
        p.setPen(Qt::black);
        for (int line = 0; line < 30; ++line)
            p.drawText(frame.left() + 10, frame.top() + 24 + line * 19,
                       QStringLiteral("Line %1 of window %2 in picture %3: some words to read").arg(line).arg(w).arg(n));
    }
    QLinearGradient gradient(900, 500, 1260, 780);
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(200, 160, 60));
    p.fillRect(900, 500, 360, 280, gradient);
    p.end();
    for (int y = 500; y < 780; ++y) { // a photo's noise does not compress
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 900; x < 1260; ++x) {
            const int d = int(random.bounded(24)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                           std::clamp(qBlue(c) + d, 0, 255));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void writeNote(const QString &path, std::vector<QByteArray> *pngs)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
                     "\\viewkind4\\uc1\\pard\\sa200\\sl276\\slmult1\\f0\\fs22 ";
    for (int n = 0; n < pictures; ++n) {
        const QByteArray png = screenshot(n);
        pngs->push_back(png);
        for (int para = 0; para < 5; ++para)
            rtf += "Notes about screenshot " + QByteArray::number(n) + ", paragraph " + QByteArray::number(para) +
                   ": what was seen, what to do next, and who was told about it.\\par\r\n";
        rtf += rtf::pictureGroup(png, false, QSize(1280, 800), QSizeF(1280, 800)) + "\\par\r\n";
    }
    rtf += "}\r\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(rtf) != rtf.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The PNGs of the note's picture groups, as the floor decodes them.
std::vector<QByteArray> pngsOf(const QByteArray &rtf)
{
    std::vector<QByteArray> out;
    qsizetype from = 0;
    while ((from = rtf.indexOf("{\\pict", from)) >= 0) {
        rtf::PictureInfo info;
        const char *end = rtf::scanPictureGroup(rtf.constData() + from + 6, rtf.constData() + rtf.size(), &info, true);
        out.push_back(info.data);
        from = end - rtf.constData();
    }
    return out;
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long currentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

// Loads the note into a pane of 800 x 600 and paints its first screen.
void loadAndPaint(TRichEdit &pane, const QString &path)
{
    pane.LoadFromFile(path);
    QPixmap screen(pane.viewport()->size());
    pane.viewport()->render(&screen);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeIt(int runs, const std::function<void()> &step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 5;
    bool rss = false;
    if (args.size() >= 2 && args[0] == u"--runs") {
        runs = args[1].toInt();
        args = args.mid(2);
    }
    if (!args.isEmpty() && args[0] == u"--rss") {
        rss = true;
        args = args.mid(1);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: picturebench [--runs N | --rss] NOTE.rtf\n");
        return 2;
    }
    const QString path = args[0];
    if (!QFileInfo::exists(path)) {
        std::vector<QByteArray> unused;
        writeNote(path, &unused);
    }
    const qint64 fileSize = QFileInfo(path).size();
    TRichEdit pane;
    pane.resize(800, 600);
    pane.show();
    QApplication::processEvents();
    if (rss) {
        const long before = currentKiB();
        loadAndPaint(pane, path);
        const long peak = peakKiB();
        std::printf("file_kib\t%lld\tpeak_rss_kib\t%ld\tbefore_load_kib\t%ld\tadded_kib\t%ld\n",
                    static_cast<long long>(fileSize / 1024), peak, before, peak - before);
        return 0;
    }
    const std::vector<QByteArray> pngs = pngsOf(readFile(path));
    const double load = timeIt(runs, [&] {
        rtf::forgetPictures(); // each run decodes afresh
        loadAndPaint(pane, path);
    });
    const double decode = timeIt(runs, [&] {
        for (const QByteArray &png : pngs)
            QImage::fromData(png);
    });
    QByteArray written;
    const double write = timeIt(runs, [&] { written = rtf::writeRtf(*pane.document()); });
    QString html;
    const double toHtml = timeIt(runs, [&] { html = pane.document()->toHtml(); });
    QByteArray htmlWithPictures;
    const double toHtmlWithPictures = timeIt(runs, [&] {
        htmlWithPictures = pane.document()->toHtml().toUtf8();
        for (const QByteArray &png : pngs)
            htmlWithPictures += "<img src=\"data:image/png;base64," + png.toBase64() + "\">";
    });
    std::printf("| file | pictures | load | Qt decode | load / decode | write | toHtml | write / toHtml "
                "| toHtml + picture data | write / (toHtml + picture data) |\n");
    std::printf("| %.1f MB | %zu | %.1f ms | %.1f ms | %.2f | %.1f ms | %.1f ms | %.2f | %.1f ms | %.2f |\n",
                fileSize / 1e6, pngs.size(), load, decode, load / decode, write, toHtml, write / toHtml,
                toHtmlWithPictures, write / toHtmlWithPictures);
    std::printf("written back byte for byte: %s\n", written == readFile(path) ? "yes" : "no (text rewritten)");
    return 0;
}
