#include "platform/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

RegistryKey::RegistryKey()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Marrowby"),
                                             QStringLiteral("Quillory")))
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
    case QMetaType::QString: return ValueType::String;
    case QMetaType::QByteArray: return ValueType::Binary;
    default: return ValueType::Other; // lists, rectangles and other typed values written by hand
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
    m_settings->sync();
    switch (m_settings->status()) {
    case QSettings::NoError:
        return true;
    case QSettings::FormatError:
        if (error)
            *error = QStringLiteral("The file is not in the expected format.");
        return false;
    case QSettings::AccessError:
        break;
    }
    if (error)
        *error = reasonWhyNotWritable(m_settings->fileName());
    return false;
}
