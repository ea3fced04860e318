#pragma once

#include <QString>
#include <QStringList>

namespace spellingfolders {

// Folders holding the system's spelling dictionaries (name.aff beside name.dic): those in
// DICPATH when it is set, else the system's usual ones.
QStringList dictionaryFolders();

// The personal dictionary: quillory-words.txt in the settings folder, one word a line.
QString personalDictionaryPath();

// The user's language as the environment names it (LC_ALL, LC_MESSAGES, LANG), e.g. "de_DE";
// empty when none is set or it is "C" / "POSIX".
QString userLanguage();

} // namespace spellingfolders
