#pragma once

#include <QString>

// A browser's copy spells out every element's computed style inline: the same twenty
// declarations on each span, most of them values a note cannot show or that the element inherits
// anyway. Qt's HTML import parses each style attribute on its own, which made a paste of a long
// page cost seconds. This pass leaves out, before Qt reads the HTML:
//  - declarations a note cannot show (-webkit-*, orphans, widows, font variants, …) and values
//    Qt does not know ("initial", "inherit", "start");
//  - inherited declarations (colour, font, alignment, spacing) whose value is the one the parent
//    element gave itself: the element shows the same without them.
// Everything else, the markup included, stays as it was.
namespace pastedstyles {

QString trimmed(const QString &html);

// True for a declaration that pass leaves out wherever it stands: nothing a note can show.
bool unshowableDeclaration(QStringView name, QStringView value);

} // namespace pastedstyles
