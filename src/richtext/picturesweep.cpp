/*
 * Forgets stored pictures that no watched document still names. watch registers a document once,
 * drops it when it is destroyed, and asks for a sweep whenever it has neither undo nor redo left.
 * sweepSoon merges requests into one call queued on the application object. sweep gathers the
 * picture names of every watched document, has all others forgotten, and returns freed memory when
 * any went.
 */
#include "richtext/picturesweep.h"

#include "platform/freedmemory.h"
#include "richtext/rtf/picturestore.h"

#include <QCoreApplication>
#include <QList>
#include <QTextDocument>

namespace picturesweep {

namespace {

QList<QTextDocument *> &watched()
{
    static QList<QTextDocument *> documents;
    return documents;
}

// Set while a sweep is queued, so requests before it runs add nothing; it is cleared before sweep
// runs, so a request made during the sweep queues another.
bool queued = false;

} // namespace

void watch(QTextDocument *document)
{
    if (watched().contains(document))
        return;
    watched() << document;
    QObject::connect(document, &QObject::destroyed, [document] { watched().removeAll(document); });
    const auto historyChanged = [document] {
        if (!document->isUndoAvailable() && !document->isRedoAvailable())
            sweepSoon();
    };
    QObject::connect(document, &QTextDocument::undoAvailable, historyChanged);
    QObject::connect(document, &QTextDocument::redoAvailable, historyChanged);
}

void sweepSoon()
{
    // Without an application object there is no event loop to queue on, and the request is
    // dropped.
    if (queued || !QCoreApplication::instance())
        return;
    queued = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            queued = false;
            sweep();
        },
        Qt::QueuedConnection);
}

int sweep()
{
    if (!rtf::holdsPictures()) // notes of text alone: nothing to look through
        return 0;
    QSet<QString> live;
    for (const QTextDocument *document : watched())
        rtf::addPictureNamesOf(*document, &live);
    const int forgotten = rtf::forgetPicturesExcept(live);
    if (forgotten > 0)
        platform::returnFreedMemory();
    return forgotten;
}

} // namespace picturesweep
