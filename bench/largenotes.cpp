// Large notes in the real main window (offscreen): how long the window is blocked by an
// autosave, by typing at the end of a large note, and by loading two large notes at start.
//   largenotes NOTE_1M.rtf NOTE_5M.rtf NOTE_10M.rtf
// Prints a Markdown table; nothing is asserted.
#include "app/mainform.h"
#include "platform/richedit.h"
#include "storage/datapaths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>

#include <algorithm>
#include <functional>
#include <memory>
#include <cstdio>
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

// Types at the caret and waits until the pane has shown it.
void typeAndShow(TRichEdit *pane, const QString &text)
{
    pane->setSelText(text);
    pane->ensureCursorVisible();
    QApplication::processEvents();
}

void typeAtTheEnd(TRichEdit *pane, const QString &text)
{
    pane->moveCursor(QTextCursor::End);
    typeAndShow(pane, text);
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: largenotes NOTE_1M NOTE_5M NOTE_10M\n");
        return 2;
    }
    const QString note1m = QString::fromLocal8Bit(argv[1]);
    const QString note5m = QString::fromLocal8Bit(argv[2]);
    const QString note10m = QString::fromLocal8Bit(argv[3]);
    constexpr int runs = 5;

    std::printf("| what | median of %d | goal |\n|---|---:|---|\n", runs);

    for (const auto &[label, note] : {std::pair{"1 MB", note1m}, std::pair{"5 MB", note5m}}) {
        std::vector<double> save, type, typeStart, firstJump, laterJump, widen;
        for (int run = 0; run < runs; ++run) {
            Home home;
            copyNote(note, home.dataFolder + QStringLiteral("quillory_sav1.rtf"));
            Tnotesform form;
            form.show();
            QApplication::processEvents();
            // the same jump in a note that has been shown for 3 s: the pane lays the rest of
            // the note out in the background meanwhile
            if (run < 2) {
                Home later;
                copyNote(note, later.dataFolder + QStringLiteral("quillory_sav1.rtf"));
                Tnotesform shown;
                shown.show();
                QElapsedTimer idle;
                idle.start();
                while (idle.elapsed() < 3000)
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                laterJump.push_back(msTaken([&] { typeAtTheEnd(shown.notes1, QStringLiteral("x")); }));
            }
            // a character typed at the start, as soon as the note is shown
            typeStart.push_back(msTaken([&] { typeAndShow(form.notes1, QStringLiteral("s")); }));
            // going to the end once lays the whole note out; then one more character typed there
            firstJump.push_back(msTaken([&] { typeAtTheEnd(form.notes1, QStringLiteral("x")); }));
            type.push_back(msTaken([&] { typeAndShow(form.notes1, QStringLiteral("y")); }));
            // the window made 10 px wider while the end of the note is in view: word wrap lays
            // out again everything down to what is shown
            widen.push_back(msTaken([&] {
                form.resize(form.width() + 10, form.height());
                QApplication::processEvents();
            }));
            // the autosave: the whole time the window cannot react
            save.push_back(msTaken([&] { form.TimerTimer(); }));
        }
        std::printf("| autosave of a %s note (render + atomic write) | %.1f ms | %s |\n", label, median(save),
                    QByteArray(label) == "1 MB" ? "≤ 50 ms" : "");
        std::printf("| typing a character at the start of a %s note just shown | %.1f ms | |\n", label,
                    median(typeStart));
        std::printf("| going to the end of a %s note just shown and typing there | %.1f ms | |\n", label,
                    median(firstJump));
        std::printf("| the same, 3 s after the note was shown (median of 2) | %.1f ms | |\n", median(laterJump));
        std::printf("| typing a character at the end of a %s note | %.1f ms | |\n", label, median(type));
        std::printf("| widening the window by 10 px with the end of a %s note in view | %.1f ms | |\n", label,
                    median(widen));
    }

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
    std::printf("| start with two 10 MB notes (construct, load, show) | %.1f ms | |\n", median(start));
    return 0;
}
