#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Takes the place of the desktop's opener for the given schemes while it lives: every URL the
// program hands to the desktop is recorded instead of opened; other schemes are refused.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlRecorder(const QStringList &schemes = {"http", "https", "ftp", "mailto", "file"});
    ~UrlRecorder() override;
    QList<QUrl> urls;

private:
    QStringList m_schemes;
};
