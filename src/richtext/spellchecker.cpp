/*
 * Loads one Hunspell dictionary on a worker thread and answers spelling questions from it and from
 * the user's personal word list. The constructor finds the installed dictionaries and reads the
 * personal file into m_personal and m_accepted. setLanguage and setEnabled call load(), which
 * builds the Hunspell object on m_loader and queues adopt() back to this object's thread. adopt
 * keeps the result only if its generation is still current, then adds the personal words to it.
 * isCorrect and suggestions check m_accepted first, then Hunspell, converting words to and from
 * the dictionary's encoding; addWord rewrites the whole personal file.
 */
#include "richtext/spellchecker.h"

#include "platform/atomicfile.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

#include <hunspell/hunspell.hxx>

namespace {

QString affixFile(const QStringList &folders, const QString &dictionary)
{
    for (const QString &folder : folders) {
        const QString aff = folder + QLatin1Char('/') + dictionary + QStringLiteral(".aff");
        if (QFileInfo::exists(aff) &&
            QFileInfo::exists(folder + QLatin1Char('/') + dictionary + QStringLiteral(".dic")))
            return aff;
    }
    return {};
}

// Words in the dictionary's own encoding; UTF-8 for nearly all of them.
std::string encoded(const Hunspell &hunspell, const QString &word)
{
    const std::string &name = const_cast<Hunspell &>(hunspell).get_dict_encoding();
    if (name == "UTF-8")
        return word.toStdString();
    QStringEncoder encoder(name.c_str());
    // An encoding name Qt cannot handle falls back to UTF-8 bytes.
    if (!encoder.isValid())
        return word.toStdString();
    const QByteArray bytes = encoder.encode(word);
    return bytes.toStdString();
}

// Converts Hunspell's suggestions back from the dictionary's encoding, with the same UTF-8
// fallback as encoded().
QString decoded(const Hunspell &hunspell, const std::string &text)
{
    const std::string &name = const_cast<Hunspell &>(hunspell).get_dict_encoding();
    if (name == "UTF-8")
        return QString::fromStdString(text);
    QStringDecoder decoder(name.c_str());
    if (!decoder.isValid())
        return QString::fromStdString(text);
    return decoder.decode(QByteArray::fromStdString(text));
}

} // namespace

SpellChecker::SpellChecker(const QStringList &folders, const QString &personalPath, QObject *parent)
    : QObject(parent)
    , m_folders(folders)
    , m_installed(installedDictionaries(folders))
    , m_personalPath(personalPath)
{
    // The personal words are read before any load can start, so adopt() always has them to add.
    readPersonalWords();
}

SpellChecker::~SpellChecker()
{
    // Waits for a load still running, because the thread's lambda captures this.
    if (m_loader.joinable())
        m_loader.join();
}

QStringList SpellChecker::installedDictionaries(const QStringList &folders)
{
    QStringList names;
    for (const QString &folder : folders) {
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.dic")}, QDir::Files | QDir::Readable);
        for (const QString &file : files) {
            // chopped(4) removes ".dic". A name is listed only if the same folder also has its
            // .aff, and only the first time it is found.
            const QString name = file.chopped(4);
            if (!names.contains(name) && QFileInfo::exists(folder + QLatin1Char('/') + name + QStringLiteral(".aff")))
                names.append(name);
        }
    }
    names.sort();
    return names;
}

// Example with installed {de_DE, en_GB, en_US}: "de-CH" becomes "de_CH", which is not installed;
// its base "de" matches de_DE through the "de_" prefix. "fr" matches nothing and gets en_US.
// Without en_US, the first "en" or "en_" name in list order is used; failing that, the first name.
QString SpellChecker::dictionaryFor(const QString &language, const QStringList &installed)
{
    if (installed.isEmpty())
        return {};
    const QString wanted = QString(language).replace(QLatin1Char('-'), QLatin1Char('_'));
    if (!wanted.isEmpty() && installed.contains(wanted))
        return wanted;
    const auto ofLanguage = [&installed](const QString &code) -> QString {
        for (const QString &name : installed)
            if (!code.isEmpty() && (name == code || name.startsWith(code + QLatin1Char('_'))))
                return name;
        return {};
    };
    if (QString same = ofLanguage(wanted.section(QLatin1Char('_'), 0, 0)); !same.isEmpty())
        return same;
    if (installed.contains(QStringLiteral("en_US")))
        return QStringLiteral("en_US");
    if (QString english = ofLanguage(QStringLiteral("en")); !english.isEmpty())
        return english;
    return installed.first();
}

QString SpellChecker::displayName(const QString &dictionary)
{
    const QLocale locale(dictionary);
    // Names QLocale cannot parse come out as the C locale and are shown unchanged.
    if (locale.language() == QLocale::C)
        return dictionary;
    QString name = QLocale::languageToString(locale.language());
    // The territory is added only when the name has one, so "de" shows as "German" and not with
    // QLocale's default territory.
    if (dictionary.contains(QLatin1Char('_')) && locale.territory() != QLocale::AnyTerritory)
        name += QStringLiteral(" (%1)").arg(QLocale::territoryToString(locale.territory()));
    return name;
}

void SpellChecker::setLanguage(const QString &dictionary)
{
    // Returns early only when this dictionary is already loaded or loading. Otherwise the
    // generation bump makes any load still running be dropped in adopt().
    if (dictionary == m_language && (m_hunspell || m_loading))
        return;
    m_language = dictionary;
    ++m_generation;
    // Read before the reset, so changed() fires only when words were being judged by the old
    // dictionary.
    const bool wasReady = isReady();
    m_hunspell.reset();
    if (m_enabled)
        load();
    if (wasReady)
        emit changed();
}

void SpellChecker::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Turning checking on starts a load only if no dictionary is present and none is running.
    // changed() fires both ways because isReady() flips.
    if (m_enabled && !m_hunspell && !m_loading)
        load();
    emit changed();
}

void SpellChecker::load()
{
    const QString aff = affixFile(m_folders, m_language);
    // If the files are missing, nothing loads and m_loading stays unchanged; every word then
    // counts as correct.
    if (aff.isEmpty())
        return;
    const QString dic = aff.chopped(4) + QStringLiteral(".dic");
    // Assigning a new thread to a joinable std::thread would call std::terminate, so the earlier
    // thread is joined first.
    if (m_loader.joinable())
        m_loader.join(); // an earlier load, nearly done; its result is dropped
    m_loading = true;
    const quint64 generation = m_generation;
    // Both paths are converted with QFile::encodeName and captured as byte arrays, because
    // Hunspell's constructor takes file-name char pointers.
    m_loader = std::thread([this, aff = QFile::encodeName(aff), dic = QFile::encodeName(dic), generation] {
        auto hunspell = std::make_shared<Hunspell>(aff.constData(), dic.constData());
        // The queued call runs adopt() in this object's thread, so m_hunspell and the other
        // members are changed only there.
        QMetaObject::invokeMethod(
            this, [this, hunspell, generation] { adopt(hunspell, generation); }, Qt::QueuedConnection);
    });
}

void SpellChecker::adopt(std::shared_ptr<Hunspell> hunspell, quint64 generation)
{
    // A result for an earlier choice is dropped, and its Hunspell object is freed with the last
    // shared_ptr.
    if (generation != m_generation)
        return;
    m_loading = false;
    for (const QString &word : std::as_const(m_personal))
        hunspell->add(encoded(*hunspell, word));
    m_hunspell = std::move(hunspell);
    if (m_enabled)
        emit changed();
}

void SpellChecker::waitUntilLoaded()
{
    if (m_loader.joinable())
        m_loader.join();
    // Queued invocations arrive as MetaCall events. Delivering them here runs adopt() before this
    // returns.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

QString SpellChecker::normalised(const QString &word) const
{
    // Typed apostrophes are the dictionaries' straight ones.
    QString plain = word;
    // U+2019, the typographic apostrophe, becomes ASCII: "don’t" is looked up as "don't".
    plain.replace(QChar(0x2019), QLatin1Char('\''));
    return plain;
}

bool SpellChecker::isCorrect(const QString &word) const
{
    // m_accepted is matched against the word as given, before its apostrophes are normalised.
    if (!isReady() || m_accepted.contains(word))
        return true;
    return m_hunspell->spell(encoded(*m_hunspell, normalised(word)));
}

QStringList SpellChecker::suggestions(const QString &word, int most) const
{
    QStringList found;
    if (!isReady())
        return found;
    // Hunspell returns all its suggestions; the loop keeps the first `most`, so a `most` of zero
    // or less gives an empty list.
    for (const std::string &suggestion : m_hunspell->suggest(encoded(*m_hunspell, normalised(word)))) {
        if (found.size() >= most)
            break;
        found.append(decoded(*m_hunspell, suggestion));
    }
    return found;
}

bool SpellChecker::addWord(const QString &word, QString *error)
{
    // The word is added in memory first, so it counts for this run even if writing fails. A word
    // that is already present still leads to the file being rewritten.
    if (!m_personal.contains(word)) {
        m_personal.append(word);
        m_accepted.insert(word);
        if (m_hunspell)
            m_hunspell->add(encoded(*m_hunspell, normalised(word)));
        emit changed();
    }
    if (!m_unreadable.isEmpty()) { // writing would lose the words the file holds
        if (error)
            *error = m_unreadable;
        return false;
    }
    QDir().mkpath(QFileInfo(m_personalPath).absolutePath());
    // The whole list is written, one word per line in m_personal's order, with a final newline.
    const QByteArray bytes = (m_personal.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    return writeFileAtomically(m_personalPath, bytes, error);
}

void SpellChecker::ignoreWord(const QString &word)
{
    // Ignored words go only into m_accepted and are never written.
    m_accepted.insert(word);
    emit changed();
}

void SpellChecker::readPersonalWords()
{
    QByteArray bytes;
    QString error;
    // A missing file is normal: m_unreadable stays empty, so the first addWord creates the file.
    if (!QFileInfo::exists(m_personalPath))
        return;
    if (!readWholeFile(m_personalPath, &bytes, &error)) {
        qCWarning(lcQuillory) << "cannot read the personal dictionary" << m_personalPath << error;
        m_unreadable = error;
        return;
    }
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Trimming also removes "\r", so files with CRLF line endings read the same. Blank lines
        // and duplicates are skipped.
        line = line.trimmed();
        if (!line.isEmpty() && !m_personal.contains(line)) {
            m_personal.append(line);
            m_accepted.insert(line);
        }
    }
}
