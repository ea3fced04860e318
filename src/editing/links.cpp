/*
 * Decides whether a selected text looks like a web address, a mail link or an e-mail address, and
 * builds the target each link command hands to the desktop. Tests compare an ASCII-only
 * upper-cased copy with line feeds, carriage returns, blanks and double quotes stripped from both
 * ends. IsURL also trims every control character first and accepts any text starting with
 * "mailto:" before any other test.
 */
#include "editing/links.h"

namespace links {

namespace {

bool isLinkTrimChar(QChar c)
{
    const char16_t code = c.unicode();
    return code == 10 || code == 13 || code == 32 || code == 34;
}

// Upper-cases the ASCII letters only; every other character stays as it is.
QString asciiUpper(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return result;
}

// Removes blanks and every control character (codes up to 32) from both ends.
QString trimControls(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Codes up to 32 take in tabs and every other control character, not only the four link trim
    // characters.
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

} // namespace

QString StripLinkText(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isLinkTrimChar(text.at(first)))
        ++first;
    while (last > first && isLinkTrimChar(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

bool StartsAsMailLink(const QString &text)
{
    // A text shorter than seven characters never matches.
    return asciiUpper(text.left(7)) == QLatin1String("MAILTO:");
}

bool IsURL(const QString &text)
{
    // A mail link is a link whatever follows, even blanks; only its very first characters count.
    if (StartsAsMailLink(text))
        return true;
    const QString s = StripLinkText(asciiUpper(trimControls(text)));
    // Counted after trimming: 600 characters or more are never taken for a web address.
    if (s.size() >= LongestLink)
        return false;
    if (s.contains(QLatin1Char(' ')))
        return false;
    if (s.startsWith(QLatin1String("HTTP")))
        return true;
    return s.contains(QLatin1String("WWW."));
}

bool IsEmail(const QString &text)
{
    const QString s = StripLinkText(asciiUpper(text));
    if (s.contains(QLatin1Char(' ')))
        return false;
    const qsizetype at = s.indexOf(QLatin1Char('@')) + 1; // counted from 1; 0: none
    if (at <= 1)
        return false;
    const QString domain = s.mid(at);
    // Also counted from 1 within the part after '@': "a@.cd" gives 1 and is refused below.
    const qsizetype dot = domain.indexOf(QLatin1Char('.')) + 1;
    if (s.size() >= 120)
        return false;
    if (dot <= 1)
        return false;
    return domain.size() >= dot + 2;
}

QString MailTarget(const QString &selectedText)
{
    const QString address = StripLinkText(selectedText);
    // "mailto:" anywhere in the text, in any case, counts as already a link, and the text is
    // handed over as it stands.
    if (asciiUpper(address).contains(QLatin1String("MAILTO:")))
        return address;
    return QStringLiteral("mailto:") + address;
}

QString UrlTarget(const QString &selectedText)
{
    return StripLinkText(selectedText);
}

} // namespace links
