#pragma once

#include <QList>
#include <QStringView>

namespace spellingwords {

struct Word {
    int start = 0;
    int length = 0;
    bool operator==(const Word &) const = default;
};

// The words of text[from, to) that are worth checking: runs of letters (with apostrophes
// inside), skipping words with digits or underscores, words in capitals only, and every word
// of a web or e-mail address. The range widens to whole space-separated runs (up to `reach`
// characters each way), so that an address cut by it is still known as one.
QList<Word> wordsToCheck(QStringView text, int from, int to, int reach = 256);

// The word to check that holds or touches position; none (length 0) when there is none.
Word wordAt(QStringView text, int position);

} // namespace spellingwords
