/*
 * Picks out the words a spell checker should judge within a range of text. wordsToCheck widens the
 * range to whole space-separated runs, up to `reach` characters each way, and passes each run to
 * wordsOfRun. That function drops a run entirely if isAddress sees a URL, an e-mail address or a
 * domain. Otherwise it cuts the run into words, and worthChecking removes those with digits or
 * underscores or with no lower-case letter. wordAt reuses wordsToCheck on an empty range at a
 * position.
 */
#include "richtext/spellingwords.h"

#include <algorithm>

namespace spellingwords {

namespace {

bool isApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

bool isWordChar(QChar c)
{
    // isMark keeps combining accents inside the word they modify.
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

// Example: for "example.org/notes." the trailing "." is chopped, the host is "example.org", and
// with one dot, 11 characters and a final letter the run counts as a domain. "end." becomes "end",
// which has no dot, so a full stop never makes a word a domain.
bool isDomainLike(QStringView run)
{
    // name.name(.name...) optionally followed by a path or port: "example.org/notes".
    // "e.g." counts too, which costs nothing: it is no word to check.
    while (!run.isEmpty() && !isWordChar(run.back()) && run.back() != QLatin1Char('/'))
        run.chop(1);
    const qsizetype end = run.indexOf(QLatin1Char('/'));
    const QStringView host = end < 0 ? run : run.first(end);
    int dots = 0;
    bool afterDot = false;
    for (qsizetype i = 0; i < host.size(); ++i) {
        const QChar c = host[i];
        if (c == QLatin1Char('.')) {
            // A dot at the start or after punctuation, as in ".net" or "a..b", rules the run out.
            if (i == 0 || !isWordChar(host[i - 1]))
                return false;
            ++dots;
            afterDot = true;
        } else if (afterDot && !isWordChar(c) && c != QLatin1Char('-') && c != QLatin1Char(':')) {
            return false;
        }
    }
    return dots > 0 && host.size() > 2 && isWordChar(host.back());
}

bool isAddress(QStringView run)
{
    if (run.contains(QLatin1String("://")) || run.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ||
        run.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return true;
    const qsizetype at = run.indexOf(QLatin1Char('@'));
    if (at > 0 && run.indexOf(QLatin1Char('.'), at) > at + 1)
        return true;
    return isDomainLike(run);
}

bool worthChecking(QStringView word)
{
    bool lower = false;
    for (QChar c : word) {
        if (c.isDigit() || c == QLatin1Char('_'))
            return false;
        if (c.isLower())
            lower = true;
    }
    // "NASA" and "ABC" are skipped; "I", "Hello" and "iPhone" are kept.
    return lower || word.size() == 1; // capitals only: an abbreviation or a shout
}

// The words of one space-separated run starting at offset.
void wordsOfRun(QStringView text, qsizetype runStart, qsizetype runEnd, QList<Word> &words)
{
    if (isAddress(text.sliced(runStart, runEnd - runStart)))
        return;
    qsizetype i = runStart;
    while (i < runEnd) {
        // A word starts only at a letter, a digit or an underscore, so a leading apostrophe or
        // mark is skipped.
        if (!text[i].isLetterOrNumber() && text[i] != QLatin1Char('_')) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        // An apostrophe is kept only with a word character on both sides: "don't" is one word,
        // while in "dogs'" the word ends before it.
        while (i < runEnd && (isWordChar(text[i]) ||
                              (isApostrophe(text[i]) && i + 1 < runEnd && isWordChar(text[i + 1]) && i > start)))
            ++i;
        const QStringView word = text.sliced(start, i - start);
        // A word with a digit is still consumed whole, so "abc1" is dropped rather than checked as
        // "abc".
        if (worthChecking(word))
            words.append({int(start), int(i - start)});
    }
}

} // namespace

QList<Word> wordsToCheck(QStringView text, int from, int to, int reach)
{
    QList<Word> words;
    // from and to are clamped to the text, and `to` is kept from falling below `from`, so a
    // reversed range becomes empty.
    qsizetype begin = std::clamp<qsizetype>(from, 0, text.size());
    qsizetype end = std::clamp<qsizetype>(to, begin, text.size());
    // Example: in "see example.org now", the range [8, 9) widens to [4, 15), the whole run
    // "example.org", which isAddress then skips.
    for (const qsizetype limit = qMax<qsizetype>(0, begin - reach); begin > limit && !text[begin - 1].isSpace();)
        --begin;
    for (const qsizetype limit = qMin<qsizetype>(text.size(), end + reach); end < limit && !text[end].isSpace();)
        ++end;
    qsizetype i = begin;
    while (i < end) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        const qsizetype runStart = i;
        while (i < end && !text[i].isSpace())
            ++i;
        wordsOfRun(text, runStart, i, words);
    }
    return words;
}

Word wordAt(QStringView text, int position)
{
    for (const Word &word : wordsToCheck(text, position, position))
        if (word.start <= position && position <= word.start + word.length)
            return word;
    return {};
}

} // namespace spellingwords
