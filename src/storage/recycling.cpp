/*
 * Names and writes recycled copies of notes. The local time is formatted with the system locale's
 * short date and long time formats, with the time zone removed. It is then cut down to characters
 * usable in a file name and put after "note", and a counter is added while the name is taken.
 * WriteRecycledCopy writes the rtf under the free name and reports whether no name was free or the
 * write failed.
 */
#include "storage/recycling.h"

#include "platform/atomicfile.h"
#include "platform/formatsettings.h"
#include "storage/clock.h"
#include "storage/datapaths.h"

#include <QFileInfo>

namespace {

// Longest file name (in bytes) that common file systems accept.
constexpr int maxFileNameBytes = 255;

bool pathTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString DateTimeText(const QDateTime &moment, const QLocale &locale, const QString &shortDateFormat,
                     const QString &longTimeFormat)
{
    const QString date = locale.toString(moment.date(), shortDateFormat);
    // At exactly midnight only the date is used, so such a copy's name carries no time.
    if (moment.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + locale.toString(moment.time(), longTimeFormat);
}

QString RecycledNameText(const QString &dateTimeText, QChar dateSeparator, QChar timeSeparator)
{
    // Separators are compared by their low byte only; characters above 255 never reach that
    // comparison and are kept as they are.
    const ushort dateLow = dateSeparator.unicode() & 0xFF;
    const ushort timeLow = timeSeparator.unicode() & 0xFF;
    QString text;
    text.reserve(dateTimeText.size());
    for (const QChar c : dateTimeText) {
        const ushort code = c.unicode();
        if (code > 255) {
            text += c;
        } else if (code == ' ' || code == '/' || code == '\\' || code == dateLow || code == timeLow) {
            // Blanks, slashes, backslashes and both separators are dropped, and a colon that is
            // not the time separator becomes a hyphen: "06:30:00" gives "063000" with ':' as
            // separator and "06-30-00" with '.'.
            continue;
        } else if (code == ':') {
            text += QLatin1Char('-');
        } else {
            text += c;
        }
    }
    return text;
}

QString WithoutTimeZone(const QString &timeFormat)
{
    // Drop every unquoted "t" field, with brackets that enclose only it ("(t)") and the blanks
    // before it.
    QString out;
    bool quoted = false;
    for (int i = 0; i < timeFormat.size(); ++i) {
        const QChar c = timeFormat.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t')) {
            out += c;
            continue;
        }
        while (i + 1 < timeFormat.size() && timeFormat.at(i + 1) == QLatin1Char('t'))
            ++i;
        // For "HH:mm:ss (t)" the bracket pair goes with the field, then the blank before it,
        // leaving "HH:mm:ss".
        if (out.endsWith(QLatin1Char('(')) && i + 1 < timeFormat.size() && timeFormat.at(i + 1) == QLatin1Char(')')) {
            out.chop(1);
            ++i;
        }
        while (!out.isEmpty() && out.back().isSpace())
            out.chop(1);
    }
    // Trimming removes blanks left at the start when the zone came first, as in "t HH:mm".
    return out.trimmed();
}

QString MakeRecycledFileName(const QString &folder, const QDateTime &moment, const RecycledNameFormats &formats,
                             const std::function<bool(const QString &path)> &exists)
{
    const QString text =
        RecycledNameText(DateTimeText(moment, formats.locale, formats.shortDateFormat, formats.longTimeFormat),
                         formats.dateSeparator, formats.timeSeparator);
    QString name = QStringLiteral("note") + text;
    const QString extension = QStringLiteral(".rtf");
    // Numbers pile up on the name: with text T the candidates are noteT.rtf, noteT1.rtf,
    // noteT12.rtf, noteT123.rtf, each longer than the last.
    for (int counter = 0;;) {
        // Since candidates only grow, the first one over 255 UTF-8 bytes ends the search with an
        // empty path.
        if ((name + extension).toUtf8().size() > maxFileNameBytes)
            return QString(); // every shorter candidate is taken
        const QString path = datapaths::JoinPath(folder, name + extension);
        if (!exists(path))
            return path;
        ++counter;
        name += QString::number(counter);
    }
}

QString MakeRecycledFileName()
{
    const QLocale locale = QLocale::system();
    const FormatSettings &startup = StartupFormatSettings();
    const RecycledNameFormats formats{locale, locale.dateFormat(QLocale::ShortFormat),
                                      WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)), startup.DateSeparator,
                                      startup.TimeSeparator};
    return MakeRecycledFileName(datapaths::RecycledFolder, LocalNow(), formats, pathTaken);
}

RecycledCopy WriteRecycledCopy(const QByteArray &rtf)
{
    RecycledCopy copy;
    copy.path = MakeRecycledFileName();
    // An empty path means no name fit; a failed atomic write leaves its reason in copy.error.
    if (copy.path.isEmpty())
        copy.status = RecycledCopy::Status::NoFreeName;
    else if (!writeFileAtomically(copy.path, rtf, &copy.error))
        copy.status = RecycledCopy::Status::WriteFailed;
    return copy;
}

bool EnsureRecycledFolder(const QString &folder)
{
    return datapaths::FolderExists(folder) || datapaths::MakeFolder(folder);
}
