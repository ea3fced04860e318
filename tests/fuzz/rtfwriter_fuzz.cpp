// libFuzzer target for the RTF writer on documents the reader never makes: the input is a
// little program of edits (text in many scripts, character and paragraph formats, lists,
// tables with merged cells and tables inside cells, fields' results, pictures, objects'
// placeholders, selections). The document is written, whole and as a selection, and what is
// written must read back as RTF.
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfpicture.h"
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
// Hands out the fuzzer's bytes in order; past the end byte() keeps returning 0 without moving, so
// an edit may read as many bytes as it wants and a short input still makes whole edits.
class Input {
public:
    Input(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool atEnd() const { return m_at >= m_size; }
    // A byte read past the end is 0: edit() takes it as inserting text, and textFrom() as a length
    // of 0, so the last edit inserts an empty string.
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Text from a small alphabet that reaches every escape of the writer.
QString textFrom(Input &in)
{
    // sizeof counts the closing NUL, hence the -1 below: 22 characters are used, so byte 23 gives
    // index 1, 'Z'.
    static const char16_t alphabet[] = u"aZ 09{}\\;\t\u00e9\u00ff\u20ac\u4e2d\u05d0\u0627\u00a0\u00ad\u2028\u200d~*";
    const int length = in.byte() % 24;
    QString text;
    for (int i = 0; i < length; ++i) {
        const uint8_t b = in.byte();
        // Only 0xff gives a character beyond U+FFFF; every other byte indexes the alphabet.
        if (b == 0xff)
            text += QString::fromUtf16(u"\U0001F600"); // a pair of surrogates
        else
            text += QChar(alphabet[b % (sizeof alphabet / sizeof alphabet[0] - 1)]);
    }
    return text;
}

QString pngPicture()
{
    // The lambda runs once per process: a 3×2 red PNG is added as a picture group, and every case
    // 6 of every input inserts the same returned name.
    static const QString name = [] {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return rtf::addPicture(rtf::pictureGroup(png, false, QSize(3, 2), QSizeF(3, 2)));
    }();
    return name;
}

void edit(QTextCursor &cursor, Input &in)
{
    QTextDocument *document = cursor.document();
    // There are twelve edit kinds; 0 and 1 both insert text, so text is twice as likely, and an
    // exhausted input also lands on 0.
    switch (in.byte() % 12) {
    case 0:
    case 1:
        cursor.insertText(textFrom(in));
        break;
    case 2: {
        QTextCharFormat format;
        // Bits of b: 1 bold, 2 italic, 4 underline, 8 strike-out, 16 superscript, 32 background,
        // 64 family, 128 link and the serif family. For example, b = 0x14 sets underline and
        // superscript, and so it also marks the text as a field's result.
        const uint8_t b = in.byte();
        format.setFontWeight(b & 1 ? QFont::Bold : QFont::Normal);
        format.setFontItalic(b & 2);
        format.setFontUnderline(b & 4);
        format.setFontStrikeOut(b & 8);
        format.setVerticalAlignment(b & 16 ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
        format.setFontPointSize(1 + in.byte() % 96);
        format.setForeground(QColor::fromRgb(in.byte(), in.byte(), in.byte()));
        if (b & 32)
            format.setBackground(QColor::fromRgb(in.byte(), 0, in.byte()));
        if (b & 64)
            format.setFontFamilies({b & 128 ? QStringLiteral("Liberation Serif") : QStringLiteral("a{b}\\c;")});
        if (b & 128)
            format.setAnchorHref(QStringLiteral("http://example.org/") + textFrom(in));
        if ((b & 20) == 20) // a field's result, its instruction kept as read
            format.setProperty(rtf::fieldInstructionProperty, QByteArray("{\\*\\fldinst PAGE \\\\* MERGEFORMAT}"));
        cursor.insertText(textFrom(in), format);
        break;
    }
    case 3: {
        QTextBlockFormat format;
        format.setAlignment(QList<Qt::Alignment>{Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter,
                                                  Qt::AlignJustify}[in.byte() % 4]);
        format.setLeftMargin(in.byte() * 3);
        format.setTextIndent(int(int8_t(in.byte())) * 2);
        format.setTopMargin(in.byte() % 40);
        cursor.insertBlock(format);
        break;
    }
    case 4: {
        QTextListFormat format;
        // -1 - n for n in 0..7 gives the eight negative Qt list styles, from ListDisc (-1) to
        // ListUpperRoman (-8).
        format.setStyle(QTextListFormat::Style(-1 - in.byte() % 8));
        format.setIndent(1 + in.byte() % 4);
        cursor.createList(format);
        break;
    }
    case 5: {
        // Inside a table, half the choices skip the edit, so tables nest only now and then.
        if (cursor.currentTable() && in.byte() % 2) // nesting stays shallow
            break;
        QTextTable *table = cursor.insertTable(1 + in.byte() % 4, 1 + in.byte() % 4);
        // A merge starts at the top-left cell and spans 1..rows by 1..columns, so it never leaves
        // the table; insertTable leaves the cursor in the first cell, where the text goes.
        if (in.byte() % 3 == 0 && table->rows() > 1 && table->columns() > 1)
            table->mergeCells(0, 0, 1 + in.byte() % table->rows(), 1 + in.byte() % table->columns());
        cursor.insertText(textFrom(in));
        break;
    }
    case 6:
        cursor.insertImage(rtf::pictureFormat(pngPicture(), QSizeF(1 + in.byte(), 1 + in.byte())));
        break;
    case 7: {
        // An image of the document's own (as a paste brings), written as a new PNG group.
        QImage image(1 + in.byte() % 5, 1 + in.byte() % 5, QImage::Format_ARGB32);
        image.fill(QColor::fromRgb(in.byte(), 0, 0, in.byte()));
        // There are only 256 names, so a later case 7 can replace an earlier image under the same
        // name. The image lives in the document's own resources, not in the picture store.
        const QString name = QStringLiteral("resource-") + QString::number(in.byte());
        document->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        cursor.insertImage(format);
        break;
    }
    case 8:
        cursor.insertText(QString(QChar::ObjectReplacementCharacter));
        break;
    case 9:
        // The byte scales into the document: with 11 characters and byte 128, 128 × 10 / 255 = 5.
        cursor.setPosition(in.byte() * std::max(1, document->characterCount() - 1) / 255);
        break;
    case 10:
        cursor.insertText(QString(QChar::LineSeparator) + QChar(QChar::Tabulation));
        break;
    case 11:
        cursor.movePosition(QTextCursor::End);
        break;
    }
}

// Aborts when the writer's output does not read, with that RTF on stderr for the report; callers
// ignore the plain text it returns.
QString readBack(const QByteArray &rtf)
{
    QTextDocument again;
    again.setUndoRedoEnabled(false);
    if (!rtf::readRtf(rtf, &again)) {
        std::fprintf(stderr, "the writer's RTF does not read:\n%s\n", rtf.constData());
        std::abort();
    }
    return again.toPlainText();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    // A cap of 200 edits per input bounds how far the document can grow.
    for (int step = 0; step < 200 && !in.atEnd(); ++step)
        edit(cursor, in);
    const QByteArray whole = rtf::writeRtf(document);
    readBack(whole);
    QTextCursor selection(&document);
    // The selection comes from the two bytes after the edits (0 once the input is used up). With
    // last 10 and both bytes 128, the anchor is 5 and the position 6, one character; with both
    // bytes 255, both are 10, an empty selection at the end.
    const int last = std::max(0, document.characterCount() - 1);
    selection.setPosition(std::min(last, int(in.byte()) * last / 255));
    selection.setPosition(std::min(last, int(in.byte()) * last / 255 + 1), QTextCursor::KeepAnchor);
    readBack(rtf::writeRtfSelection(selection));
    return 0;
}
