#pragma once

#include <QByteArray>

// Plain text of COUNT paragraphs of varied length (0 to 59 words), each ending in a line
// break, so the note ends with an empty paragraph: enough lines to be laid out lazily.
QByteArray manyParagraphs(int count);
