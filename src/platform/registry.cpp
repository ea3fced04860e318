#include "platform/registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

RegistryKey::RegistryKey(const QString &iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

RegistryKey::~RegistryKey() = default;

QString RegistryKey::path() const
{
    return m_settings->fileName();
}

bool RegistryKey::exists() const
{
    return QFileInfo::exists(m_settings->fileName());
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

// QSettings says only that access failed; a trial write in the same place gives the reason.
QString reasonWhyNotWritable(const QString &path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.path()))
        return QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(info.path()));
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        return probe.errorString();
    probe.cancelWriting();
    probe.commit();
    if (info.isDir())
        return QStringLiteral("%1 is a folder.").arg(QDir::toNativeSeparators(path));
    return QStringLiteral("The file cannot be written.");
}
} // namespace

bool RegistryKey::flush(QString *error)
{
    const QString path = m_settings->fileName();
    const FileIdentity before = identityOf(path);
    m_settings->sync();
    switch (m_settings->status()) {
    case QSettings::NoError:
        return true;
    case QSettings::FormatError: {
        // The status stays at a format error found while reading even when the damaged
        // file has since been replaced: a new file tells.
        const FileIdentity after = identityOf(path);
        if (after.exists && !(after == before))
            return true;
        break;
    }
    case QSettings::AccessError:
        break;
    }
    if (error)
        *error = reasonWhyNotWritable(path);
    return false;
}
