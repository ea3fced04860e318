// What assistive technology's questions about a long note cost (offscreen): a character's
// rectangle at the caret and far from it (a line not laid out yet), the offset at a point, the
// extents of a line as AT-SPI computes them (a rectangle per character) and the line's text,
// with the panes' own layout and with Qt's.
//   accessbench [MEGABYTES]
// Prints a Markdown table; nothing is asserted.
#include "richtext/richedit.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double msTaken(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

QByteArray note(int megabytes, bool oneParagraph)
{
    QByteArray text;
    const QByteArray words[] = {"river ", "meeting ", "invoice ", "coffee ", "plan ", "summer "};
    for (int i = 0; text.size() < megabytes * 1024 * 1024; ++i) {
        text += words[i % 6];
        if (!oneParagraph && i % 13 == 12)
            text += QByteArray::number(i) + '\n';
    }
    return text;
}

void measure(const char *title, const QByteArray &bytes, bool qtLayout)
{
    qputenv("QUILLORY_TEXT_LAYOUT", qtLayout ? "qt" : "lazy");
    TRichEdit pane;
    pane.PlainText = true;
    pane.resize(600, 400);
    pane.loadBytes(bytes);
    pane.show();
    QApplication::processEvents();
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(&pane)->textInterface();
    const int count = text->characterCount();

    pane.setSelStart(count);
    QApplication::processEvents();
    const double atCaret = msTaken([&] { text->characterRect(count - 1); });
    pane.setSelStart(count / 3);
    QApplication::processEvents();
    // Far below the view, where no painting has been.
    const double far = msTaken([&] { text->characterRect(count / 3 * 2); });
    const QRect shown = text->characterRect(count / 3);
    int hit = -1;
    const double atPoint = msTaken([&] { hit = text->offsetAtPoint(shown.center()); });
    int start = 0;
    int end = 0;
    QString line;
    const double lineText =
        msTaken([&] { line = text->textAtOffset(count / 3, QAccessible::LineBoundary, &start, &end); });
    const double lineExtents = msTaken([&] {
        QRect r;
        for (int i = start; i < end; ++i)
            r |= text->characterRect(i);
    });
    std::printf("| %s | %s | %.2f | %.2f | %.3f | %.3f | %.2f (%d chars) |\n", title, qtLayout ? "Qt's" : "own",
                atCaret, far, atPoint, lineText, lineExtents, end - start);
    qunsetenv("QUILLORY_TEXT_LAYOUT");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::printf(
        "| note | layout | rect at caret ms | rect far ms | offset at point ms | line text ms | line extents ms |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    const QByteArray paragraphs = note(megabytes, false);
    const QByteArray paragraph = note(std::max(1, megabytes / 5), true);
    for (const bool qt : {false, true}) {
        measure(qPrintable(QStringLiteral("%1 MB of paragraphs").arg(megabytes)), paragraphs, qt);
        measure(qPrintable(QStringLiteral("one %1 MB paragraph").arg(std::max(1, megabytes / 5))), paragraph, qt);
    }
    return 0;
}
