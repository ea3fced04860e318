/*
 * Points HOME and four XDG variables into one temporary folder for a single test, and saves each
 * old value so the destructor can put it back. Each variable is paired with its subfolder by index
 * across two five-element arrays, so both arrays must be changed together. The path helpers build
 * locations inside that tree. The free functions answer one modal dialog by polling, and read or
 * write whole files.
 */
#include "support/testhome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace {
const char *const variables[5] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
}

TestHome::TestHome()
{
    // Index 0 has no suffix, so HOME is the temporary folder itself.
    const QString folders[5] = {QString(), QStringLiteral("/config"), QStringLiteral("/data"), QStringLiteral("/cache"),
                                QStringLiteral("/runtime")};
    for (int i = 0; i < 5; ++i) {
        m_saved[i] = qgetenv(variables[i]);
        const QString folder = m_dir.path() + folders[i];
        QDir().mkpath(folder);
        qputenv(variables[i], QFile::encodeName(folder));
    }
    // Only the owner may use the runtime folder, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(m_dir.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TestHome::~TestHome()
{
    // Puts back the value of each variable that the constructor saved.
    for (int i = 0; i < 5; ++i)
        qputenv(variables[i], m_saved[i]);
}

QString TestHome::dataFolder() const
{
    return m_dir.path() + QStringLiteral("/data/Marrowby/quillory/");
}

QString TestHome::notePath(int note) const
{
    return dataFolder() + QStringLiteral("quillory_sav%1.rtf").arg(note);
}

QString TestHome::settingsPath() const
{
    return m_dir.path() + QStringLiteral("/config/Marrowby/Quillory.ini");
}

void answerNextModal(std::function<void(QWidget *dialog)> answer, int timeoutMs)
{
    // The timer is parented to the application, so it outlives the caller's return; it deletes
    // itself once it has finished.
    auto *timer = new QTimer(qApp);
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    // Every 10 ms tick checks for a modal widget. The timer stops on the first one found or once
    // timeoutMs has passed, and the answer runs only in the first case, so a dialog that never
    // appears is passed over without any message.
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, clock, answer, timeoutMs] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (dialog || clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (dialog)
                answer(dialog);
        }
    });
    timer->start();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // If the file cannot be opened, nothing is written and no error is reported.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, just as an empty file does.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
