// Large notes in the real main window (offscreen): how long the window is blocked by a resize
// step, the first jump to the end, typing at either end, Page Down, starting with two large
// notes and an autosave, with Qt's layout and with the panes' own, in one run.
//   largenotes NOTE_50K.rtf NOTE_1M.rtf NOTE_5M.rtf NOTE_10M.rtf
//   largenotes --rss NOTE.rtf      peak memory once the note is laid out
//   largenotes --steps TITLE SHORT LONG   the steps of two notes with the panes' own layout
// Prints a Markdown table; nothing is asserted.
#include "app/mainform.h"
#include "richtext/richedit.h"
#include "storage/datapaths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void copyNote(const QString &from, const QString &to)
{
    QFile::remove(to);
    QFile::copy(from, to);
}

double msTaken(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

// Pushes a key at the pane as a person would and waits until it has been shown.
void pushKey(TRichEdit *pane, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(pane, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(pane, &release);
    QApplication::processEvents();
}

// Types a letter at the caret and waits until the pane has shown it.
void typeAndShow(TRichEdit *pane, const QString &letter)
{
    pushKey(pane, Qt::Key_A + (letter.at(0).toLower().unicode() - 'a'), Qt::NoModifier, letter);
}

void typeAtTheEnd(TRichEdit *pane, const QString &letter)
{
    pushKey(pane, Qt::Key_End, Qt::ControlModifier);
    typeAndShow(pane, letter);
}

// A fresh home for each measurement, so nothing is left from the one before.
struct Home {
    Home()
    {
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            qputenv(name, QFile::encodeName(dir.path() + QLatin1Char('/') + QLatin1String(name)));
        dataFolder = dir.path() + QStringLiteral("/XDG_DATA_HOME/Marrowby/quillory/");
        QDir().mkpath(dataFolder);
    }
    QTemporaryDir dir;
    QString dataFolder;
};

void pageDown(TRichEdit *pane)
{
    pushKey(pane, Qt::Key_PageDown);
}

// The steps of the issue with one note in the main window, each the median of `runs`.
struct Steps {
    double widen = 0, firstJump = 0, typeStart = 0, typeEnd = 0, pageDown = 0;
};

Steps measureSteps(const QString &note, int runs)
{
    std::vector<double> widen, firstJump, typeStart, typeEnd, pages;
    for (int run = 0; run < runs; ++run) {
        Home home;
        copyNote(note, home.dataFolder + QStringLiteral("quillory_sav1.rtf"));
        Tnotesform form;
        form.show();
        QApplication::processEvents();
        TRichEdit *pane = form.notes1;
        pane->setFocus();
        typeStart.push_back(msTaken([&] { typeAndShow(pane, QStringLiteral("s")); }));
        pages.push_back(msTaken([&] { pageDown(pane); }));
        firstJump.push_back(msTaken([&] { typeAtTheEnd(pane, QStringLiteral("x")); }));
        typeEnd.push_back(msTaken([&] { typeAndShow(pane, QStringLiteral("y")); }));
        // a resize drags the window's edge: several 10 px steps in a row, the end in view
        std::vector<double> steps;
        for (int step = 0; step < 4; ++step)
            steps.push_back(msTaken([&] {
                form.resize(form.width() + (step % 2 ? -10 : 10), form.height());
                QApplication::processEvents();
            }));
        widen.push_back(median(steps));
    }
    return Steps{median(widen), median(firstJump), median(typeStart), median(typeEnd), median(pages)};
}

// Reading the note as a pane does (file to document), without showing it.
double msToRead(const QString &note)
{
    std::vector<double> times;
    for (int run = 0; run < 3; ++run) {
        TRichEdit pane;
        times.push_back(msTaken([&] { pane.LoadFromFile(note); }));
    }
    return median(times);
}

// The bare window: two empty panes in a splitter, shown.
double msForBareWindow()
{
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        std::unique_ptr<QMainWindow> window;
        times.push_back(msTaken([&window] {
            window = std::make_unique<QMainWindow>();
            auto *splitter = new QSplitter(Qt::Vertical);
            splitter->addWidget(new QTextEdit);
            splitter->addWidget(new QTextEdit);
            window->setCentralWidget(splitter);
            window->resize(500, 600);
            window->show();
            QApplication::processEvents();
        }));
    }
    return median(times);
}

// Peak memory of this process (VmHWM) after the note was shown and laid out in the background.
long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int peakOf(const QString &note)
{
    Home home;
    copyNote(note, home.dataFolder + QStringLiteral("quillory_sav1.rtf"));
    Tnotesform form;
    form.show();
    // The whole note gets laid out in the background while the window waits for input.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 15000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("%s: peak RSS %.1f MiB with %s layout\n", qPrintable(QFileInfo(note).fileName()), peakKiB() / 1024.0,
                TRichEdit::lazyLayoutEnabled() ? "our" : "Qt's");
    return 0;
}

// The steps of a short note against a long one, with the panes' own layout, as a table.
void compareSteps(const char *what, const QString &small, const QString &large, int runs)
{
    if (!qgetenv("QUILLORY_TEXT_LAYOUT").startsWith("lazy")) // our layout (lazy-no-tables: tables to Qt's)
        qputenv("QUILLORY_TEXT_LAYOUT", "lazy");
    const Steps a = measureSteps(small, runs);
    const Steps b = measureSteps(large, runs);
    std::printf("\n| %s: step (median of %d) | %s | %s | ratio (goal ≤ 3) |\n|---|---:|---:|---:|\n", what, runs,
                qPrintable(QFileInfo(small).fileName()), qPrintable(QFileInfo(large).fileName()));
    const auto row = [&](const char *step, double Steps::*field) {
        std::printf("| %s | %.1f ms | %.1f ms | %.2f |\n", step, a.*field, b.*field,
                    b.*field / std::max(a.*field, 0.05));
    };
    row("10 px resize step, end in view", &Steps::widen);
    row("first jump to the end of a note just shown, typing there", &Steps::firstJump);
    row("typing a character at the start", &Steps::typeStart);
    row("typing a character at the end", &Steps::typeEnd);
    row("Page Down at the start", &Steps::pageDown);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--rss")
        return peakOf(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && QByteArray(argv[1]) == "--steps") {
        compareSteps(argv[2], QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]), 5);
        return 0;
    }
    if (argc < 5) {
        std::fprintf(stderr, "usage: largenotes NOTE_50K NOTE_1M NOTE_5M NOTE_10M\n"
                             "       largenotes --steps TITLE SHORT_NOTE LONG_NOTE   (our layout only)\n"
                             "       largenotes --rss NOTE   (QUILLORY_TEXT_LAYOUT=qt for Qt's layout)\n");
        return 2;
    }
    const QString note50k = QString::fromLocal8Bit(argv[1]);
    const QString note1m = QString::fromLocal8Bit(argv[2]);
    const QString note5m = QString::fromLocal8Bit(argv[3]);
    const QString note10m = QString::fromLocal8Bit(argv[4]);
    constexpr int runs = 5;

    // The steps of a long note against a short one, with Qt's layout and with ours, in one run.
    std::printf("| step (median of %d) | layout | 50 KB | 1 MB | 5 MB | 5 MB / 50 KB (goal ≤ 3) |\n"
                "|---|---|---:|---:|---:|---:|\n",
                runs);
    for (const char *layout : {"qt", "lazy"}) {
        qputenv("QUILLORY_TEXT_LAYOUT", layout);
        const Steps small = measureSteps(note50k, runs);
        const Steps middle = measureSteps(note1m, runs);
        const Steps large = measureSteps(note5m, runs);
        const char *name = QByteArray(layout) == "qt" ? "Qt's" : "ours";
        const auto row = [&](const char *what, double Steps::*step) {
            std::printf("| %s | %s | %.1f ms | %.1f ms | %.1f ms | %.2f |\n", what, name, small.*step, middle.*step,
                        large.*step, large.*step / std::max(small.*step, 0.05));
        };
        row("10 px resize step, end in view", &Steps::widen);
        row("first jump to the end of a note just shown, typing there", &Steps::firstJump);
        row("typing a character at the start", &Steps::typeStart);
        row("typing a character at the end", &Steps::typeEnd);
        row("Page Down at the start", &Steps::pageDown);
    }
    std::fflush(stdout);

    // Start with two 10 MB notes against the two reads and the bare window.
    const double bare = msForBareWindow();
    const double read10m = msToRead(note10m);
    std::printf("\n| start with two 10 MB notes (construct, load, show; median of %d) | layout | ms | "
                "× (2 reads + bare window) (goal ≤ 1.3) |\n|---|---|---:|---:|\n",
                runs);
    for (const char *layout : {"qt", "lazy"}) {
        qputenv("QUILLORY_TEXT_LAYOUT", layout);
        std::vector<double> start;
        for (int run = 0; run < runs; ++run) {
            Home home;
            copyNote(note10m, home.dataFolder + QStringLiteral("quillory_sav1.rtf"));
            copyNote(note10m, home.dataFolder + QStringLiteral("quillory_sav2.rtf"));
            std::unique_ptr<Tnotesform> form; // closed after the measurement
            start.push_back(msTaken([&form] {
                form = std::make_unique<Tnotesform>();
                form->show();
                QApplication::processEvents();
            }));
        }
        std::printf("| two 10 MB notes | %s | %.1f | %.2f |\n", QByteArray(layout) == "qt" ? "Qt's" : "ours",
                    median(start), median(start) / (2 * read10m + bare));
    }
    std::printf("\nreading one 10 MB note as the pane does: %.1f ms; the bare window (2 empty panes, shown): %.1f ms\n",
                read10m, bare);

    // The autosave, as before.
    std::vector<double> save;
    qputenv("QUILLORY_TEXT_LAYOUT", "lazy");
    for (int run = 0; run < runs; ++run) {
        Home home;
        copyNote(note1m, home.dataFolder + QStringLiteral("quillory_sav1.rtf"));
        Tnotesform form;
        form.show();
        QApplication::processEvents();
        typeAndShow(form.notes1, QStringLiteral("s"));
        save.push_back(msTaken([&] { form.TimerTimer(); }));
    }
    std::printf("autosave of a 1 MB note (render + atomic write): %.1f ms (goal ≤ 50 ms)\n", median(save));
    return 0;
}
