// Times a paste of about 1 MB of HTML as Chromium puts it on the clipboard (every run with its
// inline styles, lists, a table) against our reader on the same content as RTF; the paste is
// timed as it lands (our own HTML reader read straight into the note, Qt's import where it
// falls back) and through Qt's import alone (how every paste went before the reader).
//   pastebench [--runs N] [--rtf OUT] [FILE.html]   median of N (default 5); without FILE a page
//   is made; --rtf writes the note the paste made, to compare pastes
// The goal: the HTML paste takes under 1.5 × the RTF read.
#include "richtext/pastedhtml.h"
#include "richtext/pastedrichtext.h"
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Chromium's copy of a long page: each run a span with the computed style spelled out.
QString chromiumLikePage(qsizetype bytes)
{
    const QString style = QStringLiteral(
        "color: rgb(32, 33, 36); font-family: Arial, sans-serif; font-size: 16px; font-style: normal; "
        "font-variant-ligatures: normal; font-variant-caps: normal; font-weight: %1; letter-spacing: normal; "
        "orphans: 2; text-align: start; text-indent: 0px; text-transform: none; widows: 2; word-spacing: 0px; "
        "-webkit-text-stroke-width: 0px; white-space: normal; background-color: rgb(255, 255, 255); "
        "text-decoration-thickness: initial; text-decoration-style: initial; text-decoration-color: initial;");
    QString html = QStringLiteral("<html><body><!--StartFragment-->");
    int n = 0;
    while (html.size() < bytes) {
        ++n;
        html += QStringLiteral("<h2 style=\"%1\">Section %2</h2>").arg(style.arg(700)).arg(n);
        html += QStringLiteral("<p style=\"%1\"><span style=\"%1\">Paragraph %2 of the page, with </span>"
                               "<b style=\"%3\">bold words</b><span style=\"%1\"> and </span>"
                               "<a href=\"https://example.org/%2\" style=\"%1\">a link</a><span style=\"%1\">"
                               " that goes on for a while so that lines wrap in the note.</span></p>")
                    .arg(style.arg(400))
                    .arg(n)
                    .arg(style.arg(700));
        html += QStringLiteral("<ul style=\"%1\"><li style=\"%1\">first item %2</li><li style=\"%1\">second item"
                               "</li><li style=\"%1\">third item</li></ul>")
                    .arg(style.arg(400))
                    .arg(n);
        if (n % 10 == 0)
            html += QStringLiteral("<table><tr><td style=\"%1\">a</td><td style=\"%1\">b</td><td style=\"%1\">c</td>"
                                   "</tr><tr><td style=\"%1\">d</td><td style=\"%1\">e</td><td style=\"%1\">f</td>"
                                   "</tr></table>")
                        .arg(style.arg(400));
    }
    return html + QStringLiteral("<!--EndFragment--></body></html>");
}

double medianMs(int runs, const std::function<void()> &step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int runs = 5;
    QString html;
    QString rtfOut;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--runs") && i + 1 < argc) {
            runs = std::max(1, atoi(argv[++i]));
        } else if (arg == QLatin1String("--rtf") && i + 1 < argc) {
            rtfOut = QString::fromLocal8Bit(argv[++i]);
        } else {
            QFile f(arg);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
            html = QString::fromUtf8(f.readAll());
        }
    }
    if (html.isEmpty())
        html = chromiumLikePage(1024 * 1024);
    QTextDocument note;
    note.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    note.setTextWidth(480);
    QMimeData data;
    data.setHtml(html);

    // As the pane pastes: into the note at the caret, in one edit block (one undo step).
    auto paste = [&](QTextDocument &target) {
        QTextCursor at(&target);
        at.beginEditBlock();
        pastedrichtext::paste(data, at);
        at.endEditBlock();
    };
    // The same content as RTF: the note file the paste makes.
    QTextDocument pasted;
    pasted.setDefaultFont(note.defaultFont());
    pasted.setTextWidth(480);
    paste(pasted);
    const QByteArray rtf = rtf::writeRtf(pasted);
    if (!rtfOut.isEmpty()) {
        QFile out(rtfOut);
        if (!out.open(QIODevice::WriteOnly) || out.write(rtf) != rtf.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(rtfOut));
            return 2;
        }
    }

    const double pasteMs = medianMs(runs, [&] {
        QTextDocument target;
        target.setDefaultFont(note.defaultFont());
        target.setTextWidth(480);
        paste(target);
    });
    const double qtMs = medianMs(runs, [&] {
        QTextDocument target;
        target.setDefaultFont(note.defaultFont());
        target.setTextWidth(480);
        QTextCursor(&target).insertFragment(pastedrichtext::keepableThroughQt(data, target));
    });
    const double readMs = medianMs(runs, [&] {
        QTextDocument target;
        target.setDefaultFont(note.defaultFont());
        target.setUndoRedoEnabled(false);
        rtf::readRtf(rtf, &target);
    });
    std::printf("HTML %.2f MB, as RTF %.2f MB, %d characters\n", html.toUtf8().size() / 1048576.0,
                rtf.size() / 1048576.0, pasted.characterCount());
    QTextDocument qtNote;
    qtNote.setDefaultFont(note.defaultFont());
    QTextCursor(&qtNote).insertFragment(pastedrichtext::keepableThroughQt(data, note));
    const bool own = !pastedhtml::toRtf(html, note.defaultFont(), 464).isEmpty();
    std::printf("our HTML reader: %s; the note is %s the one through Qt's import\n",
                own ? "followed it" : "fell back to Qt's import", rtf::writeRtf(qtNote) == rtf ? "the same as" : "NOT");
    std::printf("paste of the HTML   %8.1f ms\nthrough Qt's import %8.1f ms\nRTF read            %8.1f ms\n"
                "ratio               %8.2f (goal < 1.5; through Qt's import %.2f)\n",
                pasteMs, qtMs, readMs, pasteMs / readMs, qtMs / readMs);
    return 0;
}
