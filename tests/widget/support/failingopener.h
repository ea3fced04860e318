#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// An xdg-open first on PATH while it lives that answers as xdg-open does on a desktop with
// no program for the target: "no method available" and exit status 3, once release() lets it.
class FailingOpener {
public:
    FailingOpener();
    ~FailingOpener();
    void release();            // the opener answers now
    QStringList calls() const; // the arguments it was called with, one call a line

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};
