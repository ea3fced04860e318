// A note of 30 EMF charts against the same note with the charts as PNGs of the same size.
//   metafilebench [--runs N] DIR      writes DIR/charts-emf.rtf and DIR/charts-png.rtf, prints a table
// Steps (a pane of 800 x 600):
//   load      read the file and paint the first screen, the picture cache emptied first
//   scroll    page down through the whole note, painting each screen: the first pass after a load
//             (charts drawn as they come into view), then again (drawn ones come from the cache)
#include "richtext/richedit.h"
#include "richtext/rtf/metafile.h"
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfpicture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScrollBar>
#include <QtEndian>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Every chart is drawn at `shown`, in pixels, and the same size goes into each picture group's
// goals, so both notes lay out alike.
constexpr int charts = 30;
const QSize shown(480, 288);

// Collects EMF records in little-endian order: each record is its type, its size in bytes, then
// its parameters as 32-bit words.
struct Emf {
    QByteArray records;
    int count = 0;
    void rec(quint32 type, std::initializer_list<qint32> params)
    {
        put(type);
        // The size counts the 8 bytes of type and size themselves: rec(9, {4800, 2880}) writes 16
        // bytes.
        put(quint32(8 + 4 * params.size()));
        for (qint32 p : params)
            put(quint32(p));
        ++count;
    }
    void put(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        records.append(b, 4);
    }
    void text(int x, int y, const QString &s)
    {
        const qint32 n = qint32(s.size());
        // 76 bytes of fixed fields (type, size and the 17 words below), the UTF-16 string padded
        // to a multiple of 4, then 4 bytes per character; for "M1", n = 2, that is 76 + 4 + 8 =
        // 88.
        const qint32 size = 76 + ((n * 2 + 3) / 4) * 4 + n * 4;
        put(84), put(quint32(size));
        // Two of these words are offsets from the record's start: 76 for the string, and 76 plus
        // the padded string length for the per-character values written after it.
        for (qint32 v : {0, 0, 0, 0, 1, 0, 0, x, y, n, 76, 0, 0, 0, 0, 0, 76 + ((n * 2 + 3) / 4) * 4})
            put(quint32(v));
        QByteArray chars(reinterpret_cast<const char *>(s.utf16()), n * 2);
        // Zero bytes pad the string so the next record starts on 4 bytes: "M10" takes 6 bytes and
        // is padded to 8.
        chars.resize(((n * 2 + 3) / 4) * 4, '\0');
        records += chars;
        for (int i = 0; i < n; ++i)
            put(9);
        ++count;
    }
};

// A bar chart as Excel pastes one: frame, grid lines, 12 bars, axis labels and a title.
QByteArray chart(int n)
{
    Emf e;
    e.rec(17, {8}); // MM_ANISOTROPIC
    e.rec(9, {4800, 2880});
    e.rec(11, {480, 288});
    e.rec(82, {1, -110, 0, 0, 0, 400, 0, 0, 0x00720041, 0x00610069, 0x0000006C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
               0, 0, 0, 0, 0}); // Arial
    e.rec(37, {1});
    e.rec(38, {2, 0, 10, 0, 0xC0C0C0});
    e.rec(37, {2});
    for (int g = 0; g <= 5; ++g) {
        e.rec(27, {400, 300 + g * 400});
        e.rec(54, {4600, 300 + g * 400});
    }
    for (int b = 0; b < 12; ++b) {
        // Heights run from 200 to 1999 and differ from chart to chart; bar 1 of chart 0 is 237
        // high, from 2063 down to the baseline at 2300.
        const int h = 200 + (b * 37 + n * 53) % 1800;
        e.rec(39, {3, 0, qint32(0x00B04020 + b * 0x000A0A00), 0});
        e.rec(37, {3});
        e.rec(43, {500 + b * 340, 2300 - h, 760 + b * 340, 2300});
        e.rec(40, {3});
        e.text(520 + b * 340, 2350, QStringLiteral("M%1").arg(b + 1));
    }
    e.text(1800, 40, QStringLiteral("Chart %1: sales by month").arg(n));
    // The header is built in a second Emf so that it comes before the drawing records; its bounds,
    // 480 by 288, match `shown`.
    Emf h;
    h.rec(1, {0, 0, 480, 288, 0, 0, 12700, 7620, 0x464D4520, 0x10000, 0, 0, 4, 0, 0, 0, 1920, 1080, 508, 286});
    h.records += e.records;
    h.rec(14, {0, 0, 20});
    return h.records;
}

QByteArray hexGroup(const char *kind, const QByteArray &data, const QByteArray &extra)
{
    // The goals are in twips, 15 to a pixel at 96 dpi, so 480 x 288 becomes 7200 x 4320; the
    // picture's bytes follow as hex on their own line.
    QByteArray out = QByteArray("{\\pict") + kind + extra + "\\picwgoal" + QByteArray::number(shown.width() * 15) +
                     "\\pichgoal" + QByteArray::number(shown.height() * 15) + "\r\n" + data.toHex() + "}";
    return out;
}

void writeNotes(const QString &dir)
{
    QByteArray emfNote = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Calibri;}}\\f0\\fs22 ";
    QByteArray pngNote = emfNote;
    for (int n = 0; n < charts; ++n) {
        const QByteArray emf = chart(n);
        // Each PNG is its EMF drawn once at the shown size, so both notes show the same pixels and
        // only the picture format differs.
        const QImage drawn = rtf::drawMetafile(emf, rtf::MetafileKind::Emf, shown, QSizeF(shown));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        drawn.save(&buffer, "PNG");
        const QByteArray text = "Notes about chart " + QByteArray::number(n) + ": what it shows.\\par\r\n";
        emfNote += text + hexGroup("\\emfblip", emf, "\\picw12700\\pich7620") + "\\par\r\n";
        pngNote += text + rtf::pictureGroup(png, false, shown, QSizeF(shown)) + "\\par\r\n";
    }
    for (const auto &[name, bytes] : {std::pair{"charts-emf.rtf", emfNote}, std::pair{"charts-png.rtf", pngNote}}) {
        QFile f(dir + u'/' + QLatin1String(name));
        // The appended "}" closes the group opened by {\rtf1; a failed open or a short write ends
        // the program with code 2.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes + "}") != bytes.size() + 1)
            std::exit(2);
    }
}

// The upper of the two middle values for an even count; the vector must hold at least one value.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Medians of wall time and of the process's CPU time, in ms. On a shared machine the CPU time
// is the steadier figure: waiting for a core does not count.
struct Times {
    double wall = 0, cpu = 0;
};

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // CPU time of the whole process, all its threads together, in ms.
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// `before` runs outside the timed span, so emptying the cache or reloading is not counted; each
// step is timed by the wall clock and by CPU time.
Times timeIt(int runs, const std::function<void()> &before, const std::function<void()> &step)
{
    std::vector<double> walls, cpus;
    for (int i = 0; i < runs; ++i) {
        before();
        QElapsedTimer t;
        t.start();
        const double c0 = cpuNow();
        step();
        cpus.push_back(cpuNow() - c0);
        walls.push_back(t.nsecsElapsed() / 1e6);
    }
    return {median(walls), median(cpus)};
}

// Rendering the viewport into an offscreen pixmap lays out and draws what is in view, the work a
// repaint does, without waiting for the window system.
void paint(TRichEdit &pane)
{
    QPixmap screen(pane.viewport()->size());
    pane.viewport()->render(&screen);
}

void scrollThrough(TRichEdit &pane)
{
    QScrollBar *bar = pane.verticalScrollBar();
    // Moves from the top in whole pages up to the bar's maximum, painting each position once.
    for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
        bar->setValue(v);
        paint(pane);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 5;
    // --runs is read only as the first two arguments, before DIR.
    if (args.size() >= 2 && args[0] == u"--runs") {
        runs = args[1].toInt();
        args = args.mid(2);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: metafilebench [--runs N] DIR\n");
        return 2;
    }
    QDir().mkpath(args[0]);
    writeNotes(args[0]);
    std::printf("| note | load to first paint | first scroll | scroll again |\n|---|---|---|---|\n");
    Times loads[2], scrolls[2];
    int i = 0;
    for (const char *name : {"charts-emf.rtf", "charts-png.rtf"}) {
        const QString path = args[0] + u'/' + QLatin1String(name);
        TRichEdit pane;
        pane.resize(800, 600);
        pane.show();
        QApplication::processEvents();
        // Emptying the picture cache before every load makes each run draw or decode its pictures
        // afresh.
        const Times load = timeIt(runs, [] { rtf::forgetPictures(); }, [&] {
            pane.LoadFromFile(path);
            paint(pane);
        });
        // Each run reloads with an empty cache outside the timing, so this pass draws every chart
        // as it comes into view.
        const Times first = timeIt(runs, [&] {
            rtf::forgetPictures();
            pane.LoadFromFile(path);
            paint(pane);
        }, [&] { scrollThrough(pane); });
        // Nothing is reset here: the charts drawn by the last pass come from the cache.
        const Times again = timeIt(runs, [] {}, [&] { scrollThrough(pane); });
        std::printf("| %s | %.1f ms (CPU %.1f) | %.1f ms (CPU %.1f) | %.1f ms (CPU %.1f) |\n", name, load.wall,
                    load.cpu, first.wall, first.cpu, again.wall, again.cpu);
        // Index 0 is the EMF note and 1 the PNG note, in the loop's order, so the ratios below
        // divide EMF by PNG.
        loads[i] = load;
        scrolls[i++] = again;
    }
    std::printf("load EMF / PNG: %.2f, CPU %.2f (goal <= 1.5); scroll again EMF / PNG: %.2f, CPU %.2f\n",
                loads[0].wall / loads[1].wall, loads[0].cpu / loads[1].cpu, scrolls[0].wall / scrolls[1].wall,
                scrolls[0].cpu / scrolls[1].cpu);
    return 0;
}
