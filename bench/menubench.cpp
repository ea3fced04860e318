// The note menu's preparation with a long selection: what opening the menu (or any menu
// shortcut) costs for the link tests, against reading the whole selection for them.
//   menubench [MEGABYTES]   (default 20)
#include "editing/editorcommands.h"
#include "editing/links.h"
#include "richtext/richedit.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Runs the work `runs` times and returns the middle time in ms after sorting, so one slow run (a
// page fault, a pause of the scheduler) does not set the figure; with the default five it is the
// third fastest.
double medianMs(const std::function<void()> &work, int runs = 5)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The size comes from the first argument, at least 1 because atoi gives 0 for text that is not
    // a number, and 20 when there is none.
    const int megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QString text;
    const QString paragraph = QStringLiteral("A line of a long note, words and more words to fill it up.\n");
    text.reserve(megabytes * 1024 * 1024 + paragraph.size());
    // The note grows in whole paragraphs until it holds at least the asked number of MiB in UTF-16
    // characters; the reserve above keeps these appends from reallocating.
    while (text.size() < megabytes * 1024 * 1024)
        text += paragraph;
    TRichEdit pane;
    pane.setPlainText(text);
    // Selecting everything makes the selection as long as the note, the case both timings compare.
    pane.selectAll();
    // Storing each result in a volatile keeps the compiler from dropping the timed calls as
    // unused.
    volatile bool shown = false;
    const double ends = medianMs([&] {
        const auto states = editorcommands::prepareMenu(editorcommands::paneStateOf(pane));
        shown = states.openUrlVisible || states.sendEmailVisible;
    });
    const double whole = medianMs([&] {
        const QString selected = pane.SelText();
        shown = links::IsEmail(selected) || links::IsURL(selected);
    });
    std::printf("| %d MB selected (median of 5) | menu preparation | the link tests on the whole selection |\n"
                "|---|---:|---:|\n| | %.2f ms | %.1f ms |\n",
                megabytes, ends, whole);
    return 0;
}
