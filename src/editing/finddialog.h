#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The modeless find dialog: a find text, "Match case", Find Next and Cancel. It keeps its
// text and case setting while it is closed and opened again.
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget *parent = nullptr);

    QString FindText() const;
    void setFindText(const QString &text);
    bool MatchCase() const;
    void setMatchCase(bool matchCase);

    // Shows the dialog, or brings it to the front when it is open already.
    void Execute();

    QLineEdit *findEdit = nullptr;
    QCheckBox *matchCaseBox = nullptr;
    QPushButton *findNextButton = nullptr;
    QPushButton *cancelButton = nullptr;

signals:
    // The find-next button was pressed.
    void Find();
};
