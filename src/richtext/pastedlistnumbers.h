#pragma once

class QString;
class QTextDocument;

namespace pastedrichtext {

// Qt's HTML reading counts every numbered list from 1: this gives the lists of a document read
// from the HTML their <ol start="…"> and <li value="…"> numbers back. A list whose item names
// a value goes on as a new list from that item, numbered from the value. Lists the document
// does not hold as the HTML does (a different count) are left as they are.
void keepListNumbers(QTextDocument &document, const QString &html);

} // namespace pastedrichtext
