#include "app/appicon.h"
#include "app/mainform.h"
#include "mylib/formatsettings.h"
#include "platform/terminationwatcher.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

namespace {

constexpr const char *usage =
    "Usage: quillory [-minimized]\n"
    "\n"
    "Quillory keeps two rich-text notes at hand in one window and saves them by itself.\n"
    "\n"
    "  -minimized   start minimised (to the tray when \"Icon in tray\" is on)\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n";

} // namespace

int main(int argc, char *argv[])
{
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
    QApplication::setWindowIcon(QuilloryIcon());
    // The window may live in the tray: only "Close" or closing the window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    Tnotesform notesform(app.arguments());
    if (notesform.isSecondInstance())
        return 0; // the running program has been brought to the front

    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &notesform, [&notesform] {
        notesform.oktoquit();
        QCoreApplication::quit();
    });

    notesform.show();
    const int result = app.exec();
    notesform.FormDestroy();
    return result;
}
