#pragma once

#include <QString>

// Web and e-mail addresses in a selected piece of note text. The panes do not detect links;
// the menu offers "Send email" or "Open URL" when the selection looks like one.
namespace links {

// Removes line feeds, carriage returns, blanks and double quotes from both ends.
QString StripLinkText(const QString &text);

// The longest text, blanks and quotes at its ends left out, that can be taken for an
// address of either kind.
constexpr qsizetype LongestLink = 600;

// Whether the text starts as a mail link does ("mailto:" in any case): such a text is taken
// for a link whatever follows.
bool StartsAsMailLink(const QString &text);

// Whether the text is taken for a web address or a mail link.
bool IsURL(const QString &text);

// Whether the text is taken for an e-mail address.
bool IsEmail(const QString &text);

// What "Send email" hands to the mail program: the stripped text, with "mailto:" in front
// unless the text already holds it.
QString MailTarget(const QString &selectedText);

// What "Open URL" hands to the browser: the stripped text, unchanged otherwise.
QString UrlTarget(const QString &selectedText);

} // namespace links
