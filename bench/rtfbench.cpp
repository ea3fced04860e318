// Times our RTF reader and writer against Qt's own floors on the same content, in one run.
//   rtfbench [--runs N] FILE...      table: median of N (default 5) per step and file
//   rtfbench --rss FILE              loads FILE through the reader as the pane does, then prints
//                                    the peak resident memory of the whole process (KiB)
// Floors, built from the document our reader made of FILE (so they hold the same content):
//   feed     the bare QTextCursor feed: one insertBlock per paragraph, one insertText per run
//   setHtml  QTextDocument::setHtml of the document's HTML (string ready)
//   toHtml   QTextDocument::toHtml of the document
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return f.readAll();
}

// A fresh document as the pane makes one before loading a note.
QTextDocument *freshDocument()
{
    auto *doc = new QTextDocument;
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    doc->setDefaultFont(font);
    doc->setUndoRedoEnabled(false);
    return doc;
}

struct Run {
    QString text;
    QTextCharFormat format;
};
struct Paragraph {
    QTextBlockFormat format;
    int listStyle = 0; // 0: no list
    std::vector<Run> runs;
};

std::vector<Paragraph> paragraphsOf(const QTextDocument &doc)
{
    std::vector<Paragraph> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        Paragraph p;
        p.format = b.blockFormat();
        p.format.clearProperty(QTextFormat::ObjectIndex);
        p.listStyle = b.textList() ? int(b.textList()->format().style()) : 0;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            p.runs.push_back({it.fragment().text(), it.fragment().charFormat()});
        out.push_back(std::move(p));
    }
    return out;
}

void feed(QTextDocument &doc, const std::vector<Paragraph> &paragraphs)
{
    QTextCursor c(&doc);
    c.beginEditBlock();
    QTextList *list = nullptr;
    bool first = true;
    for (const Paragraph &p : paragraphs) {
        if (first)
            c.setBlockFormat(p.format);
        else
            c.insertBlock(p.format, QTextCharFormat());
        first = false;
        if (p.listStyle) {
            if (list) {
                list->add(c.block());
            } else {
                QTextListFormat lf;
                lf.setStyle(QTextListFormat::Style(p.listStyle));
                list = c.createList(lf);
            }
        } else {
            list = nullptr;
        }
        for (const Run &r : p.runs)
            c.insertText(r.text, r.format);
    }
    c.endEditBlock();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double timeMs(int runs, const std::function<void()> &prepare, const std::function<void()> &body,
              const std::function<void()> &after = {})
{
    std::vector<double> ms;
    for (int k = 0; k < runs; ++k) {
        prepare();
        QElapsedTimer t;
        t.start();
        body();
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (after)
            after();
    }
    return median(ms);
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 5;
    if (args.size() >= 2 && args[0] == u"--runs") {
        runs = args[1].toInt();
        args = args.mid(2);
    }
    if (args.size() == 2 && args[0] == u"--rss") {
        QTextDocument *doc = freshDocument();
        rtf::readRtf(readFile(args[1]), doc);
        std::printf("%s\tpeak_rss_kib\t%ld\tblocks\t%d\tchars\t%d\n", qPrintable(QFileInfo(args[1]).fileName()),
                    peakRssKb(), doc->blockCount(), doc->characterCount());
        return 0;
    }
    std::printf("| input | RTF bytes | reader | feed floor | reader/feed | setHtml | reader/setHtml | writer | "
                "toHtml | writer/toHtml |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const QString &path : args) {
        const qint64 bytes = QFileInfo(path).size();
        QTextDocument *doc = nullptr;
        auto fresh = [&] {
            delete doc;
            doc = freshDocument();
        };
        auto drop = [&] {
            delete doc;
            doc = nullptr;
        };
        // reader: file on disk to document, as the pane loads a note
        const double reader = timeMs(
            runs, fresh, [&] { rtf::readRtf(readFile(path), doc); }, drop);
        QTextDocument *reference = freshDocument();
        rtf::readRtf(readFile(path), reference);
        const std::vector<Paragraph> paragraphs = paragraphsOf(*reference);
        const QString html = reference->toHtml();
        const double feedFloor = timeMs(
            runs, fresh, [&] { feed(*doc, paragraphs); }, drop);
        const double setHtml = timeMs(
            runs, fresh, [&] { doc->setHtml(html); }, drop);
        QByteArray written;
        const double writer = timeMs(
            runs, [] {}, [&] { written = rtf::writeRtf(*reference); });
        QString htmlOut;
        const double toHtml = timeMs(
            runs, [] {}, [&] { htmlOut = reference->toHtml(); });
        std::printf("| %s | %lld | %.1f ms | %.1f ms | %.2f | %.1f ms | %.2f | %.1f ms | %.1f ms | %.2f |\n",
                    qPrintable(QFileInfo(path).fileName()), (long long)bytes, reader, feedFloor, reader / feedFloor,
                    setHtml, reader / setHtml, writer, toHtml, writer / toHtml);
        std::fflush(stdout);
        delete reference;
    }
    return 0;
}
