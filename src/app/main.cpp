#include "app/appicon.h"
#include "app/mainform.h"
#include "platform/formatsettings.h"
#include "richtext/richedit.h"
#include "platform/terminationwatcher.h"
#include "storage/datapaths.h"
#include "widgets/afterfirstpaint.h"
#include "widgets/messagedialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QTimer>

#include <cstdio>

namespace {

constexpr const char *usage =
    "Usage: quillory [-minimized]\n"
    "\n"
    "Quillory keeps two rich-text notes at hand in one window and saves them by itself.\n"
    "\n"
    "  -minimized   start minimised (to the tray when \"Icon in tray\" is on)\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "In the window, F6 and Shift+F6 move between the two notes, and Shift+F10 or the Menu key\n"
    "opens the note menu at the cursor.\n";

// Start-up benchmark (QUILLORY_BENCH_FIRST_PAINT=1): prints the time from main() to the first
// paint of both panes on standard error, then quits as "Close" would.
class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(const QElapsedTimer &clock) : m_clock(clock) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !watched->property("quilloryPainted").toBool()) {
            watched->setProperty("quilloryPainted", true);
            if (--m_waiting == 0) {
                std::fprintf(stderr, "first_paint_ms=%.2f\n", m_clock.nsecsElapsed() / 1e6);
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    const QElapsedTimer &m_clock;
    int m_waiting = 2;
};

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    // --help and --version answer without starting the desktop part.
    if (argc > 1) {
        const QByteArray first = argv[1];
        if (first == "--help" || first == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (first == "--version") {
            std::printf("Quillory %s\n", QUILLORY_VERSION);
            return 0;
        }
    }

    QApplication app(argc, argv);
    StartupFormatSettings(); // the locale's formats as they are at start, kept for the whole run
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setOrganizationName(QStringLiteral("Marrowby"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillory"));
    // The window may live in the tray: only "Close" or closing the window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    Tnotesform notesform(app.arguments());
    if (notesform.isSecondInstance()) {
        if (!notesform.holderSilent())
            return 0; // the running program has been brought to the front
        ShowError(QStringLiteral("The notes in %1 are open in another Quillory on this computer, which does not "
                                 "answer.\rClose that program, or end it, and start Quillory again.")
                      .arg(QDir::toNativeSeparators(datapaths::DataFolder())));
        return 1;
    }

    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &notesform, [&notesform] {
        notesform.oktoquit();
        QCoreApplication::quit();
    });

    FirstPaintProbe firstPaint(sinceStart);
    if (qEnvironmentVariable("QUILLORY_BENCH_FIRST_PAINT") == u"1") {
        notesform.notes1->viewport()->installEventFilter(&firstPaint);
        notesform.notes2->viewport()->installEventFilter(&firstPaint);
    }

    // Every size of the window's icon is decoded and handed to the window system, which would
    // hold the first screen back by 15-20 ms: the icon follows once the notes are shown (or
    // after half a second, for a window that starts in the tray).
    const auto giveIcon = [] {
        if (QApplication::windowIcon().isNull())
            QApplication::setWindowIcon(QuilloryIcon());
    };
    afterFirstPaint(*notesform.notes1->viewport(), giveIcon);
    QTimer::singleShot(500, &notesform, giveIcon);
    notesform.show();
    const int result = app.exec();
    notesform.FormDestroy();
    return result;
}
