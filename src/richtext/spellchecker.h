#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <thread>

class Hunspell;

// Judges words by one of the system's Hunspell dictionaries and the user's own words. The
// dictionary loads on a thread of its own (it takes about half a second); until it is there,
// every word counts as right.
class SpellChecker : public QObject {
    Q_OBJECT
public:
    // folders: where name.aff and name.dic are found; personalPath: the user's own words.
    SpellChecker(const QStringList &folders, const QString &personalPath, QObject *parent = nullptr);
    ~SpellChecker() override;

    // Dictionaries found in the folders, by name ("en_US"), sorted, each once.
    static QStringList installedDictionaries(const QStringList &folders);
    // The dictionary for a language ("de_DE", "de"): that one, else one of the same language,
    // else English, else the first; empty when none is installed.
    static QString dictionaryFor(const QString &language, const QStringList &installed);
    // A dictionary's name for people: "English (United States)".
    static QString displayName(const QString &dictionary);

    QStringList dictionaries() const { return m_installed; }
    QString language() const { return m_language; }
    // Chooses the dictionary (one of dictionaries()); loads it when checking is on.
    void setLanguage(const QString &dictionary);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Checking is on and the dictionary is loaded.
    bool isReady() const { return m_enabled && m_hunspell != nullptr; }
    // Blocks until a dictionary being loaded is there (tests and benchmarks).
    void waitUntilLoaded();

    // True when the word is spelled right, is the user's, or nothing is ready to judge it.
    bool isCorrect(const QString &word) const;
    // At most `most` suggestions, the likeliest first.
    QStringList suggestions(const QString &word, int most) const;
    // Adds the word to the personal dictionary and writes it. False with the system's reason
    // when it could not be written: the word stays added for this run.
    bool addWord(const QString &word, QString *error);
    // Counts the word as right for this run.
    void ignoreWord(const QString &word);
    QString personalPath() const { return m_personalPath; }

signals:
    // Words are judged differently now (dictionary loaded or changed, a word added): the
    // marks are checked anew.
    void changed();

private:
    void load();
    void adopt(std::shared_ptr<Hunspell> hunspell, quint64 generation);
    void readPersonalWords();
    QString normalised(const QString &word) const;

    QStringList m_folders;
    QStringList m_installed;
    QString m_personalPath;
    QString m_language;
    bool m_enabled = true;
    std::shared_ptr<Hunspell> m_hunspell;
    quint64 m_generation = 0; // of the dictionary chosen last; a load for an earlier one is dropped
    bool m_loading = false;
    std::thread m_loader;
    QStringList m_personal;   // in the file's order
    QString m_unreadable;     // why the personal dictionary could not be read; it is then never written
    QSet<QString> m_accepted; // personal and ignored words
};
