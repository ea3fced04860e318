// The floor for start-up: a bare QMainWindow with two empty QTextEdits in a splitter, quitting
// once both have painted; prints "first_paint_ms=" (from main) like quillory's bench hook.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QSplitter>
#include <QTextEdit>

#include <cstdio>

namespace {

QElapsedTimer clock_;

class PaintWatch : public QObject {
public:
    int waiting = 2;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !watched->property("painted").toBool()) {
            watched->setProperty("painted", true);
            if (--waiting == 0) {
                std::fprintf(stderr, "first_paint_ms=%.2f\n", clock_.nsecsElapsed() / 1e6);
                QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
            }
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    clock_.start();
    QApplication app(argc, argv);
    QMainWindow window;
    auto *splitter = new QSplitter(Qt::Vertical);
    auto *top = new QTextEdit;
    auto *bottom = new QTextEdit;
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    window.setCentralWidget(splitter);
    window.resize(800, 600);
    PaintWatch watch;
    top->viewport()->installEventFilter(&watch);
    bottom->viewport()->installEventFilter(&watch);
    window.show();
    return app.exec();
}
