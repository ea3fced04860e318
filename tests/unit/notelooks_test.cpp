// A note looks the same after a restart: text keeps its own font whatever the default font
// becomes, a note read back keeps the pane's padding, and pasted HTML is kept as pasted.
#include "richtext/pastedrichtext.h"
#include "richtext/richedit.h"
#include "richtext/rtf/rtfwriter.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>

#include <gtest/gtest.h>

namespace {

// How each character shows: family, size, bold, italic, underline and colour, resolved as the
// pane draws them.
QStringList looks(const QTextDocument &document, const QColor &defaultColor = Qt::black)
{
    QStringList out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            const QFont font = f.font().resolve(document.defaultFont());
            const QColor color = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : defaultColor;
            out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                       .arg(fragment.text(), font.family())
                       .arg(font.pointSizeF())
                       .arg(font.bold())
                       .arg(font.italic())
                       .arg(font.underline())
                       .arg(color.name());
        }
        out << QStringLiteral("¶");
    }
    return out;
}

const TextAttributes arial{QStringLiteral("Arial"), 10, 0, QColor(Qt::black)};
const TextAttributes boldItalicSerif{QStringLiteral("DejaVu Serif"), 12, fontstyle::Bold | fontstyle::Italic,
                                     QColor(Qt::black)};

} // namespace

TEST(NoteLooks, TextKeepsItsFontWhenTheDefaultChangesAndAfterAReload)
{
    TRichEdit pane;
    pane.setDefAttributes(arial);
    pane.setSelAttributes(pane.DefAttributes()); // as the program does for what is typed
    pane.setSelText(QStringLiteral("plain "));
    pane.setSelStyle(fontstyle::Bold);
    pane.setSelText(QStringLiteral("bold"));
    const QStringList typed = looks(*pane.document());

    // A new default font, bold and italic: what is written stays as it was ...
    pane.setDefAttributes(boldItalicSerif);
    EXPECT_EQ(looks(*pane.document()), typed);

    // ... and so it is when the note is read back under that default font.
    TRichEdit reloaded;
    reloaded.setDefAttributes(boldItalicSerif);
    reloaded.loadBytes(pane.toRtf());
    EXPECT_EQ(looks(*reloaded.document()), typed);
}

TEST(NoteLooks, WhatAFileDoesNotSayIsPlainInTheDefaultFamilyAndSize)
{
    TRichEdit pane;
    pane.setDefAttributes(boldItalicSerif);
    pane.loadBytes("{\\rtf1\\ansi plain {\\b bold} {\\i italic}\\par}");
    const QStringList expected = {"plain |DejaVu Serif|12|0|0|0|#000000", "bold|DejaVu Serif|12|1|0|0|#000000",
                                  " |DejaVu Serif|12|0|0|0|#000000", "italic|DejaVu Serif|12|0|1|0|#000000",
                                  "¶"};
    EXPECT_EQ(looks(*pane.document()).mid(0, 5), expected);
}

TEST(NoteLooks, ANoteReadBackKeepsThePanesPadding)
{
    TRichEdit pane;
    pane.setTextMargins(8, 2);
    pane.loadBytes("{\\rtf1\\ansi read back\\par}");
    const QTextFrameFormat frame = pane.document()->rootFrame()->frameFormat();
    EXPECT_EQ(frame.leftMargin(), 8);
    EXPECT_EQ(frame.rightMargin(), 8);
    EXPECT_EQ(frame.topMargin(), 2);
    EXPECT_EQ(frame.bottomMargin(), 2);
}

TEST(NoteLooks, PastedHtmlIsKeptInTheNotesTermsAndLooksTheSameReadBack)
{
    QTextDocument note;
    note.setDefaultFont(QFont(QStringLiteral("DejaVu Serif"), 10));
    QMimeData pasted;
    pasted.setHtml(QStringLiteral(
        "<h1>Head</h1><p><span style=\"font-size:20px;color:#c00000\">red</span> "
        "<span style=\"font-weight:300;letter-spacing:6px;font-variant:small-caps\">light</span> "
        "<b>bold</b></p><p style=\"font-size:xx-small\">tiny</p>"));
    ASSERT_TRUE(pastedrichtext::handles(pasted));
    QTextCursor(&note).insertFragment(pastedrichtext::keepable(pasted, note));
    EXPECT_EQ(note.toPlainText(), QStringLiteral("Head\nred light bold\ntiny"));

    QStringList sizes;
    for (QTextBlock block = note.begin(); block.isValid(); block = block.next()) {
        EXPECT_FALSE(block.blockFormat().hasProperty(QTextFormat::HeadingLevel));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // Point sizes only, and nothing the note file cannot say.
            EXPECT_TRUE(f.hasProperty(QTextFormat::FontPointSize)) << it.fragment().text().toStdString();
            EXPECT_FALSE(f.hasProperty(QTextFormat::FontPixelSize));
            EXPECT_FALSE(f.hasProperty(QTextFormat::FontSizeAdjustment));
            EXPECT_FALSE(f.hasProperty(QTextFormat::FontLetterSpacing));
            EXPECT_FALSE(f.hasProperty(QTextFormat::FontCapitalization));
            sizes << QStringLiteral("%1=%2").arg(it.fragment().text()).arg(f.fontPointSize());
        }
    }
    EXPECT_TRUE(sizes.contains(QStringLiteral("Head=20"))) << sizes.join(' ').toStdString(); // <h1>: twice 10 pt
    EXPECT_TRUE(sizes.contains(QStringLiteral("red=15"))) << sizes.join(' ').toStdString();  // 20 px
    const QStringList shown = looks(note);
    EXPECT_TRUE(shown.contains(QStringLiteral("Head|DejaVu Serif|20|1|0|0|#000000"))) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("red|DejaVu Serif|15|0|0|0|#c00000"))) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral(" light |DejaVu Serif|10|0|0|0|#000000")))
        << shown.join('\n').toStdString();

    // Read back from the note file, it shows the same.
    TRichEdit reloaded;
    reloaded.setDefAttributes({QStringLiteral("DejaVu Serif"), 10, 0, QColor(Qt::black)});
    reloaded.loadBytes(rtf::writeRtf(note));
    QStringList back = looks(*reloaded.document());
    while (!back.isEmpty() && back.size() > shown.size())
        back.removeLast(); // the file's closing paragraph mark
    EXPECT_EQ(back, shown);
}
