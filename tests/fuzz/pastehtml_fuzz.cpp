// libFuzzer target for pasted rich text: any HTML, as a web page puts it on the clipboard,
// is turned into what a note keeps, inserted and saved as RTF that reads back, without a
// crash, a hang or undefined behaviour.
// fuzz-sources: richtext/pasted*.cpp richtext/notepictures.cpp richtext/ownfont.cpp richtext/rtf/*.cpp
#include "richtext/pastedrichtext.h"
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QMimeData source;
    source.setHtml(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!pastedrichtext::handles(source))
        return 0;
    QTextDocument note;
    note.setUndoRedoEnabled(false);
    note.setPlainText(QStringLiteral("before after"));
    QTextCursor cursor(&note);
    cursor.setPosition(7);
    cursor.beginEditBlock(); // as the pane pastes
    pastedrichtext::paste(source, cursor);
    cursor.endEditBlock();
    const QByteArray written = rtf::writeRtf(note);
    QTextDocument again;
    again.setUndoRedoEnabled(false);
    if (!rtf::readRtf(written, &again))
        std::abort(); // a pasted note must always save as readable RTF
    rtf::forgetPictures();
    return 0;
}
