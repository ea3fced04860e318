/*
 * Paragraph i gets (i * 7) % 60 words; for example, paragraph 9 gets 63 % 60 = 3 words.
 */
#include "testnotes.h"

QByteArray manyParagraphs(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += "Paragraph " + QByteArray::number(i) + ":";
        for (int w = 0; w < (i * 7) % 60; ++w)
            text += " word" + QByteArray::number(w);
        text += '\n';
    }
    return text;
}
