#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class QSettings;

// The program's settings key of the current user, with typed values (string, binary).
// Here it is an INI file, $XDG_CONFIG_HOME/Marrowby/Quillory.ini: binary values keep their
// exact bytes and can always be told from strings.
class RegistryKey {
public:
    enum class ValueType { Missing, String, Binary, Other };

    // The program's key (HKEY_CURRENT_USER\SOFTWARE\Marrowby\Quillory).
    RegistryKey();
    // A key kept in the given INI file.
    explicit RegistryKey(const QString &iniPath);
    ~RegistryKey();
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;

    QString path() const;
    // Whether the key has been written at all.
    bool exists() const;

    ValueType valueType(const QString &name) const;
    // The value, when it is there and of that type.
    std::optional<QString> readString(const QString &name) const;
    std::optional<QByteArray> readBinary(const QString &name) const;

    void writeString(const QString &name, const QString &value);
    void writeBinary(const QString &name, const QByteArray &value);

    // Writes what was changed, atomically and durably. On failure the old file is intact
    // and error holds the system's reason.
    bool flush(QString *error);

private:
    QString m_path;
    QTemporaryDir m_scratch;
    // Why the key cannot be written (its file could not be read, say); empty when it can.
    QString m_unwritable;
    std::unique_ptr<QSettings> m_settings;
};
