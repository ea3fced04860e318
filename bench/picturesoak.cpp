// Memory with pictures in a pane (offscreen): pastes 200 pictures, deletes them one by one,
// undoes the deletes, then clears the note and its undo history, and prints the process's
// resident memory at each stage. A soak run, measured, not timed:
//   picturesoak [ROUNDS]
#include "richtext/richedit.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextDocument>

#include <cstdio>

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A screenshot-like picture, different for each number.
QImage picture(int number)
{
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((number + 10) * 37 % 360, 120, 230));
    QPainter painter(&image);
    for (int k = 0; k < 40; ++k)
        painter.fillRect((k * 53 + number * 11) % 600, (k * 29 + number * 7) % 380, 40, 12,
                         QColor::fromHsv((k * 71 + number + 10) % 360, 200, 120));
    painter.drawText(20, 30, QStringLiteral("picture %1").arg(number));
    return image;
}

void pasteAndShow(TRichEdit *pane, int number)
{
    auto *data = new QMimeData;
    data->setImageData(picture(number));
    QGuiApplication::clipboard()->setMimeData(data);
    pane->PasteFromClipboard();
    QApplication::processEvents();
}

void backspace(TRichEdit *pane)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(pane, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(pane, &release);
    QApplication::processEvents();
}

double mib(long kib)
{
    return kib / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 1;
    constexpr int pictures = 200;
    TRichEdit pane;
    pane.resize(700, 500);
    pane.show();
    pane.setFocus();
    QApplication::processEvents();
    // Warm up: the picture code, the PNG plugin and the fonts are loaded once for good.
    pasteAndShow(&pane, -1);
    pane.Clear();
    pane.document()->clearUndoRedoStacks();
    QApplication::processEvents();
    const long start = residentKiB();
    std::printf(
        "| round | start | 200 pasted | deleted | deletes undone | cleared, no undo history | cleared / start |\n"
        "|---:|---:|---:|---:|---:|---:|---:|\n");
    for (int round = 1; round <= rounds; ++round) {
        for (int i = 0; i < pictures; ++i)
            pasteAndShow(&pane, i);
        const long pasted = residentKiB();
        const int stepsBefore = pane.document()->availableUndoSteps();
        for (int i = 0; i < pictures; ++i)
            backspace(&pane);
        const long deleted = residentKiB();
        const int deleteSteps = pane.document()->availableUndoSteps() - stepsBefore;
        for (int i = 0; i < deleteSteps; ++i)
            pane.Undo();
        QApplication::processEvents();
        const long undone = residentKiB();
        pane.Clear();
        pane.document()->clearUndoRedoStacks();
        QApplication::processEvents();
        const long cleared = residentKiB();
        std::printf("| %d | %.1f MiB | %.1f MiB | %.1f MiB | %.1f MiB | %.1f MiB | %.2f |\n", round, mib(start),
                    mib(pasted), mib(deleted), mib(undone), mib(cleared), double(cleared) / double(start));
        std::fflush(stdout);
    }
    return 0;
}
