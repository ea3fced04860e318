/*
 * Gives the numbered lists of a QTextDocument, already built from some HTML, the start numbers and
 * item values that HTML declared. scan walks the HTML's ol, ul and li tags with a regular
 * expression. It records each list in the order its tag opens, with its start and its first item,
 * and each li value by the item's index across the whole HTML. keepListNumbers then pairs those
 * lists with the document's QTextLists in first-item order and writes the numbers through
 * rtf::listStartProperty. Starts are written only when the list counts agree, and values only when
 * the item counts agree too.
 */
#include "richtext/pastedlistnumbers.h"

#include "richtext/rtf/listnumbers.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <optional>
#include <vector>

namespace pastedrichtext {

namespace {

// A list as its opening tag declares it. start is set only for an ol with a readable start
// attribute. firstItem is the index, among all li tags of the HTML, of the first li met while this
// list was the innermost open one; it stays -1 when there is none.
struct HtmlList {
    std::optional<int> start;
    int firstItem = -1;
};

struct HtmlLists {
    std::vector<HtmlList> lists;             // in the order their tags open
    // Only li tags carrying a value attribute appear here. items counts every opening li tag.
    std::vector<std::pair<int, int>> values; // item index, value
    int items = 0;
};

// Matches name=number at the start or after white space, with an optional quote. It takes at most
// seven digits and an optional minus, so toInt cannot overflow; for example ` start="3"` gives 3.
std::optional<int> numberAttribute(const QString &attributes, const QString &name)
{
    const QRegularExpression re(QStringLiteral("(?:^|\\s)%1\\s*=\\s*[\"']?\\s*(-?\\d{1,7})").arg(name),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(attributes);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

// Closing li tags are skipped. A closing ol or ul pops the innermost open list whatever its name,
// and one with nothing open is dropped.
HtmlLists scan(const QString &html)
{
    static const QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*(ol|ul|li)\\b([^>]*)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    HtmlLists out;
    std::vector<int> open;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        if (name == QLatin1String("li")) {
            if (closing)
                continue;
            const int item = out.items++;
            if (!open.empty() && out.lists[open.back()].firstItem < 0)
                out.lists[open.back()].firstItem = item;
            if (const auto value = numberAttribute(m.captured(3), QStringLiteral("value")))
                out.values.emplace_back(item, *value);
        } else if (closing) {
            if (!open.empty())
                open.pop_back();
        } else {
            HtmlList list;
            if (name == QLatin1String("ol"))
                list.start = numberAttribute(m.captured(3), QStringLiteral("start"));
            out.lists.push_back(list);
            open.push_back(int(out.lists.size()) - 1);
        }
    }
    return out;
}

void setStart(QTextList *list, int start)
{
    QTextListFormat format = list->format();
    format.setProperty(rtf::listStartProperty, start);
    list->setFormat(format);
}

} // namespace

void keepListNumbers(QTextDocument &document, const QString &html)
{
    HtmlLists found = scan(html);
    // With no start and no value anywhere, the document is left untouched.
    if (found.values.empty() &&
        std::none_of(found.lists.begin(), found.lists.end(), [](const HtmlList &l) { return l.start.has_value(); }))
        return;
    // The document's lists come in the order of their first items, as do the HTML's lists
    // that have items.
    std::vector<HtmlList> withItems;
    std::copy_if(found.lists.begin(), found.lists.end(), std::back_inserter(withItems),
                 [](const HtmlList &l) { return l.firstItem >= 0; });
    // A parent list opened before a nested one can still have its first item later. For example,
    // in <ol><ol><li>b</ol><li>c</ol> the outer list gets 1 and the inner list 0, so the sort puts
    // the inner list first, as the document does.
    std::stable_sort(withItems.begin(), withItems.end(),
                     [](const HtmlList &a, const HtmlList &b) { return a.firstItem < b.firstItem; });
    std::vector<QTextList *> lists;
    std::vector<QTextBlock> items;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextList *list = block.textList();
        if (!list)
            continue;
        items.push_back(block);
        if (std::find(lists.begin(), lists.end(), list) == lists.end())
            lists.push_back(list);
    }
    // With a different number of lists the pairing cannot be trusted, so nothing changes. A start
    // of 1 is skipped because that is what the list already counts from.
    if (lists.size() != withItems.size())
        return;
    for (size_t i = 0; i < lists.size(); ++i)
        if (withItems[i].start && *withItems[i].start != 1)
            setStart(lists[i], *withItems[i].start);
    // Values address items by their index in the HTML, so they apply only when the document has
    // exactly as many list blocks.
    if (int(items.size()) != found.items)
        return;
    for (const auto &[item, value] : found.values) {
        const QTextBlock block = items[item];
        QTextList *list = block.textList();
        if (!list)
            continue;
        // A later value may sit on an item an earlier pass moved into a new list; it is then that
        // list's item 0 and just sets its start.
        if (list->itemNumber(block) == 0) {
            setStart(list, value);
            continue;
        }
        // The rest of the list, from this item on, is a list of its own counted from the value.
        std::vector<QTextBlock> rest;
        for (int i = list->itemNumber(block); i < list->count(); ++i)
            rest.push_back(list->item(i));
        QTextListFormat format = list->format();
        format.setProperty(rtf::listStartProperty, value);
        // createList moves block itself into the new list, which is why the loop below starts at
        // 1. Example: items 0–4 with value 10 on item 2 leave items 0 and 1 in the old list; items
        // 2, 3 and 4 form a list counted from 10.
        QTextList *continued = QTextCursor(block).createList(format);
        for (size_t i = 1; i < rest.size(); ++i) {
            list->remove(rest[i]);
            continued->add(rest[i]);
        }
    }
}

} // namespace pastedrichtext
