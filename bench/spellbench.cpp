// Spelling checked as you type, in the real main window (offscreen): typing at the end of a
// large note with checking on against off (each key, and each word's check after it, as the
// idle time after a key runs it), and the first paint of a note with checking on against off.
//   spellbench NOTE_5M.rtf NOTE_1M.rtf
// Prints a Markdown table; nothing is asserted.
#include "app/mainform.h"
#include "editing/spellingmenu.h"
#include "platform/registry.h"
#include "richtext/richedit.h"
#include "richtext/spellchecker.h"
#include "richtext/spellmarks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A fresh home for each measurement, holding the note and the spelling setting.
struct Home {
    Home(const QString &note, bool spelling)
    {
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            qputenv(name, QFile::encodeName(dir.path() + QLatin1Char('/') + QLatin1String(name)));
        const QString data = dir.path() + QStringLiteral("/XDG_DATA_HOME/Marrowby/quillory/");
        QDir().mkpath(data);
        QFile::copy(note, data + QStringLiteral("quillory_sav1.rtf"));
        RegistryKey key(dir.path() + QStringLiteral("/XDG_CONFIG_HOME/Marrowby/Quillory.ini"));
        key.writeString(QStringLiteral("SpellCheck"), spelling ? QStringLiteral("1") : QStringLiteral("0"));
        key.writeString(QStringLiteral("SpellLanguage"), QStringLiteral("en_US"));
        key.flush(nullptr);
    }
    QTemporaryDir dir;
};

void key(TRichEdit *pane, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
    QApplication::sendEvent(pane, &press);
    QKeyEvent release(QEvent::KeyRelease, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier,
                      QString(c));
    QApplication::sendEvent(pane, &release);
    QApplication::processEvents();
}

double msTaken(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

// Typing a sentence with mistakes at the end of the note, checking turned on and off in turns
// in the same window: the time of all keys and of the check after each word (what the idle
// time after a key runs), median of each.
std::pair<double, double> msTyping(const QString &note, int rounds)
{
    Home home(note, true);
    Tnotesform form;
    form.show();
    QApplication::processEvents();
    SpellingMenu *spelling = form.findChild<SpellingMenu *>();
    SpellChecker &checker = spelling->checker();
    QElapsedTimer wait;
    wait.start();
    while (!checker.isReady() && wait.elapsed() < 20000) {
        checker.waitUntilLoaded();
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    TRichEdit *pane = form.notes1;
    pane->setFocus();
    pane->moveCursor(QTextCursor::End);
    pane->ensureCursorVisible();
    QApplication::processEvents();
    SpellMarks *marks = SpellMarks::of(*pane);
    const QString sentence = QStringLiteral(" teh quikc brown fox jumsp over the lazy dgo ");
    std::vector<double> on, off;
    double checksOn = 0, checksOff = 0;
    for (int round = 0; round < 2 * rounds; ++round) {
        const bool checking = round % 2 == 0;
        spelling->apply(checking, QStringLiteral("en_US"));
        QApplication::processEvents();
        marks->checkShown();
        double total = 0;
        for (const QChar c : sentence) {
            total += msTaken([&] { key(pane, c); });
            if (c == QLatin1Char(' ')) {
                const double check = msTaken([&] { marks->checkShown(); });
                total += check;
                (checking ? checksOn : checksOff) += check;
            }
        }
        if (checking && marks->shownMarks().isEmpty())
            std::fprintf(stderr, "no marks shown: checking did not run\n");
        (checking ? on : off).push_back(total);
    }
    std::fprintf(stderr, "of which the checks after each word, all rounds: %.1f ms on, %.1f ms off\n", checksOn,
                 checksOff);
    return {median(off), median(on)};
}

// From making the window to its upper note's first paint.
double msFirstPaint(const QString &note, bool spelling)
{
    Home home(note, spelling);
    QElapsedTimer clock;
    clock.start();
    Tnotesform form;
    form.show();
    struct Painted : QObject {
        bool done = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                done = true;
            return false;
        }
    } painted;
    form.notes1->viewport()->installEventFilter(&painted);
    while (!painted.done)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double ms = clock.nsecsElapsed() / 1e6;
    // Let the dictionary finish loading before the window goes.
    form.findChild<SpellingMenu *>()->checker().waitUntilLoaded();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: spellbench NOTE_5M.rtf NOTE_1M.rtf\n");
        return 2;
    }
    const QString note5m = QString::fromLocal8Bit(argv[1]);
    const QString note1m = QString::fromLocal8Bit(argv[2]);
    const int runs = 7;
    const auto [typeOff, typeOn] = msTyping(note5m, 15);
    std::vector<double> paintOn, paintOff;
    for (int run = 0; run < runs; ++run) { // turn about, so that a busy moment hits both
        paintOff.push_back(msFirstPaint(note1m, false));
        paintOn.push_back(msFirstPaint(note1m, true));
    }
    std::printf("| step | checking off | checking on | on ÷ off |\n|---|---|---|---|\n");
    std::printf("| typing 45 characters at the end of the 5 MB note, with each word's check (median of 15) | "
                "%.1f ms | %.1f ms | %.2f |\n",
                typeOff, typeOn, typeOn / typeOff);
    std::printf("| first paint of the 1 MB note (median of %d) | %.1f ms | %.1f ms | %.2f |\n", runs, median(paintOff),
                median(paintOn), median(paintOn) / median(paintOff));
    return 0;
}
