#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;
class QWidget;

// Answers the modal dialogs that appear, one answer each, in order, and records what each
// dialog said ("caption: text"). A dialog that appears when no answer is left is closed and
// recorded with "unexpected " in front, so a wrong question fails the test instead of
// hanging it.
class ModalScript : public QObject {
public:
    using Answer = std::function<void(QWidget *dialog)>;
    explicit ModalScript(QList<Answer> answers);
    ~ModalScript() override;

    QStringList seen() const { return m_seen; }
    bool finished() const { return m_answers.isEmpty(); }

    // Common answers.
    static Answer click(const QString &buttonText); // the button whose text (without "&") matches
    static Answer escape();
    static Answer closeBox();
    // In a file dialog: picks the name filter, puts the path in the file-name field and
    // presses Save, as a user does (typing itself would race the completer's popup).
    static Answer saveAs(const QString &path, const QString &nameFilter);

    // "caption: main text" of a dialog.
    static QString describe(QWidget *dialog);

private:
    void poll();

    QList<Answer> m_answers;
    QStringList m_seen;
    QTimer *m_timer;
};
