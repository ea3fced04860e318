#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>

class QWidget;

// A fresh HOME with its XDG folders for one test; the program's data and settings go there.
// The previous environment comes back when it is destroyed.
class TestHome {
public:
    TestHome();
    ~TestHome();
    QString path() const { return m_dir.path(); }
    QString dataFolder() const;     // …/data/Marrowby/quillory/
    QString notePath(int note) const;
    QString settingsPath() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[5];
};

// Answers the next modal dialog that appears (within timeoutMs) by calling answer with it;
// the dialog is found through QApplication::activeModalWidget(). Returns at once.
void answerNextModal(std::function<void(QWidget *dialog)> answer, int timeoutMs = 5000);

// Writes bytes to a file, creating its folder.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
