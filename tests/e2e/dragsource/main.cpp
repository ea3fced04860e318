// Stands in for a file manager in the end-to-end tests: a small window that starts dragging
// the files named on its command line when a mouse button is pressed in it; with --copy it
// puts them on the clipboard instead, as a file manager's "Copy" does, and owns it until it ends.
// With --image it drags the picture in FILE itself (image/png and Qt's image data, no file name),
// as a browser or an image viewer does.
//   quillory_dragsource [--at X,Y] [--copy | --image] FILE...
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource : public QWidget {
public:
    DragSource(QList<QUrl> urls, QByteArray png)
        : m_urls(std::move(urls))
        , m_png(std::move(png))
    {
        setWindowTitle(QStringLiteral("quillory-dragsource"));
        setFixedSize(160, 120);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        if (m_png.isEmpty()) {
            mime->setUrls(m_urls);
        } else {
            mime->setData(QStringLiteral("image/png"), m_png);
            mime->setImageData(QImage::fromData(m_png));
        }
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("dropped %d\n", int(action));
        std::fflush(stdout);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x40, 0x80, 0xC0));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter,
                         m_png.isEmpty() ? QStringLiteral("%1 file(s)").arg(m_urls.size()) : QStringLiteral("an image"));
    }

private:
    QList<QUrl> m_urls;
    QByteArray m_png;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QPoint at(20, 20);
    if (args.size() >= 2 && args.first() == QLatin1String("--at")) {
        const QStringList xy = args.at(1).split(QLatin1Char(','));
        at = QPoint(xy.value(0).toInt(), xy.value(1).toInt());
        args = args.mid(2);
    }
    const bool copy = !args.isEmpty() && args.first() == QLatin1String("--copy");
    const bool image = !args.isEmpty() && args.first() == QLatin1String("--image");
    if (copy || image)
        args = args.mid(1);
    QByteArray png;
    if (image) {
        QFile file(args.value(0));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            return 2;
        }
        png = file.readAll();
        args.clear();
    }
    QList<QUrl> urls;
    for (const QString &path : args)
        urls << QUrl::fromLocalFile(path);
    if (copy) {
        auto *mime = new QMimeData;
        mime->setUrls(urls);
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    }
    DragSource source(urls, png);
    source.move(at);
    source.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
