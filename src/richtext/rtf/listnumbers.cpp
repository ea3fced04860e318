/*
 * Works out list labels for lists whose format carries listStartProperty. listItemNumber adds that
 * start (1 when absent) to the block's zero-based position in its QTextList. listItemText spells
 * the number as digits, letters or roman numerals between the format's own prefix and suffix.
 * Lists without the property, and bullet styles, keep Qt's itemText.
 */
#include "richtext/rtf/listnumbers.h"

#include <QTextBlock>
#include <QTextList>

namespace rtf {

namespace {

// 1 → a, 26 → z, 27 → aa: the letters lists count with.
QString letters(int n, char16_t a)
{
    QString out;
    // Bijective base 26, built from the last letter backwards: 28 becomes 27, giving 'b' and 1;
    // then 0 gives 'a', so the result is "ab".
    while (n > 0) {
        --n;
        out.prepend(QChar(char16_t(a + n % 26)));
        n /= 26;
    }
    return out;
}

QString roman(int n, bool upper)
{
    // Zero, negatives and 4000 upward have no roman form here and come out as digits.
    if (n <= 0 || n >= 4000)
        return QString::number(n);
    static const std::pair<int, const char *> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                         {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                         {5, "v"},    {4, "iv"},   {1, "i"}};
    QString out;
    // Greedy, largest value first: 14 takes x, then iv.
    for (const auto &[value, text] : parts)
        for (; n >= value; n -= value)
            out += QLatin1String(text);
    return upper ? out.toUpper() : out;
}

} // namespace

int listItemNumber(const QTextBlock &block)
{
    const QTextList *list = block.textList();
    if (!list)
        return 0;
    const int start = list->format().hasProperty(listStartProperty) ? list->format().intProperty(listStartProperty) : 1;
    return start + list->itemNumber(block);
}

QString listItemText(const QTextBlock &block)
{
    const QTextList *list = block.textList();
    if (!list)
        return QString();
    const QTextListFormat f = list->format();
    if (!f.hasProperty(listStartProperty))
        return list->itemText(block);
    const int n = listItemNumber(block);
    QString number;
    switch (f.style()) {
    case QTextListFormat::ListDecimal:
        number = QString::number(n);
        break;
    case QTextListFormat::ListLowerAlpha:
        number = n > 0 ? letters(n, u'a') : QString::number(n);
        break;
    case QTextListFormat::ListUpperAlpha:
        number = n > 0 ? letters(n, u'A') : QString::number(n);
        break;
    case QTextListFormat::ListLowerRoman:
        number = roman(n, false);
        break;
    case QTextListFormat::ListUpperRoman:
        number = roman(n, true);
        break;
    default:
        return list->itemText(block); // bullets
    }
    return f.numberPrefix() + number + f.numberSuffix();
}

} // namespace rtf
