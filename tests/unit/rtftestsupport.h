#pragma once

// Helpers shared by the RTF tests: where the corpus lives, and the text of a document as
// LibreOffice's text export writes it (list labels in front of their items).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

namespace rtftest {

inline QString sourceDir()
{
    const QString dir = qEnvironmentVariable("QUILLORY_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(".") : dir;
}

// The shared corpus of real files, or an empty string when this checkout has none.
inline QString samplesDir()
{
    const QString dir = qEnvironmentVariable("QUILLORY_SAMPLES_DIR");
    if (!dir.isEmpty() && QDir(dir).exists())
        return dir;
    return QString();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline QStringList corpusFiles()
{
    const QString dir = samplesDir();
    if (dir.isEmpty())
        return {};
    QStringList files = QDir(dir).entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
    for (QString &f : files)
        f = dir + u'/' + f;
    return files;
}

// One line per paragraph; a list item starts with its label ("•" or "1.") and a blank.
inline QString textWithLabels(const QTextDocument &document)
{
    QString out;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        if (b != document.begin())
            out += u'\n';
        if (QTextList *list = b.textList()) {
            const auto style = list->format().style();
            const bool bullet = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
                                || style == QTextListFormat::ListSquare;
            out += (bullet ? QStringLiteral("\u2022") : list->itemText(b)) + u' ';
        }
        out += b.text();
    }
    out.replace(QChar::LineSeparator, u'\n');
    return out;
}

} // namespace rtftest
