#include "platform/registry.h"

#include "platform/atomicfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// Where QSettings' user scope puts the file, found anew each time: QSettings itself keeps
// the first folder it saw for the whole process.
QString programKeyPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Marrowby/Quillory.ini");
}
} // namespace

RegistryKey::RegistryKey()
    : RegistryKey(programKeyPath())
{
}

// QSettings replaces its file through QSaveFile, which ignores a failed sync and syncs no
// folder. So QSettings works on a private copy, and flush() writes the copy's bytes to the
// real file with writeFileAtomically().
RegistryKey::RegistryKey(const QString &iniPath)
    : m_path(iniPath)
{
    m_scratch.setAutoRemove(true);
    const QString copy = m_scratch.filePath(QStringLiteral("settings.ini"));
    QByteArray bytes;
    if (!m_scratch.isValid()) {
        m_unwritable = m_scratch.errorString();
    } else if (QFileInfo::exists(iniPath)) {
        QFile scratch(copy);
        if (!readWholeFile(iniPath, &bytes, &m_unwritable)) {
            // Unread settings are never overwritten: flush() reports why.
        } else if (!scratch.open(QIODevice::WriteOnly) || scratch.write(bytes) != bytes.size()) {
            m_unwritable = scratch.errorString();
        }
    }
    m_settings = std::make_unique<QSettings>(copy, QSettings::IniFormat);
}

RegistryKey::~RegistryKey() = default;

QString RegistryKey::path() const
{
    return m_path;
}

bool RegistryKey::exists() const
{
    return QFileInfo::exists(m_path);
}

RegistryKey::ValueType RegistryKey::valueType(const QString &name) const
{
    const QVariant value = m_settings->value(name);
    if (!value.isValid())
        return ValueType::Missing;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return ValueType::String;
    case QMetaType::QByteArray:
        return ValueType::Binary;
    default:
        return ValueType::Other; // lists, rectangles and other typed values written by hand
    }
}

std::optional<QString> RegistryKey::readString(const QString &name) const
{
    if (valueType(name) != ValueType::String)
        return std::nullopt;
    return m_settings->value(name).toString();
}

std::optional<QByteArray> RegistryKey::readBinary(const QString &name) const
{
    if (valueType(name) != ValueType::Binary)
        return std::nullopt;
    return m_settings->value(name).toByteArray();
}

void RegistryKey::writeString(const QString &name, const QString &value)
{
    m_settings->setValue(name, value);
}

void RegistryKey::writeBinary(const QString &name, const QByteArray &value)
{
    m_settings->setValue(name, value);
}

namespace {
// Tells one file from its replacement: an atomic write puts a new file in the old one's place.
struct FileIdentity {
    bool exists = false;
    quint64 id = 0;
    QDateTime modified;
    bool operator==(const FileIdentity &) const = default;
};

FileIdentity identityOf(const QString &path)
{
    FileIdentity identity;
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        identity.exists = true;
        identity.id = static_cast<quint64>(status.st_ino);
    }
#endif
    const QFileInfo info(path);
    identity.exists = info.isFile();
    identity.modified = info.lastModified();
    return identity;
}

} // namespace

bool RegistryKey::flush(QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!m_unwritable.isEmpty())
        return fail(m_unwritable);
    const QString copy = m_settings->fileName();
    const FileIdentity before = identityOf(copy);
    m_settings->sync();
    switch (m_settings->status()) {
    case QSettings::NoError:
        break;
    case QSettings::FormatError: {
        // The status stays at a format error found while reading even when the damaged
        // file has since been replaced: a new file tells.
        const FileIdentity after = identityOf(copy);
        if (after.exists && !(after == before))
            break;
        return fail(QStringLiteral("The settings could not be written."));
    }
    case QSettings::AccessError:
        return fail(QStringLiteral("The settings could not be written."));
    }
    QByteArray bytes;
    QString reason;
    if (!readWholeFile(copy, &bytes, &reason))
        return fail(reason);
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(info.absolutePath())));
    if (!writeFileAtomically(m_path, bytes, &reason))
        return fail(reason);
    return true;
}
