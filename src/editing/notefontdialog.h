#pragma once

#include "platform/richedit.h"

#include <QDialog>

class QComboBox;
class QFontDialog;
class QListView;

// The font dialog of the "Font" command: family, style, size (only 4 to 30 points are
// offered and accepted), strike-out and underline, and a text colour.
class NoteFontDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int smallestSize = 4;
    static constexpr int largestSize = 30;

    explicit NoteFontDialog(QWidget *parent = nullptr);

    void setAttributes(const TextAttributes &attributes);
    TextAttributes attributes() const;

    QFontDialog *fontPicker = nullptr;
    QComboBox *colorBox = nullptr;

    // The message shown when OK is pressed with a size outside the limits.
    static QString sizeLimitMessage();

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void limitSizeList();
    void selectColor(const QColor &color);

    QListView *m_sizeList = nullptr;
    // A font this machine lacks is shown as its nearest match; unless the user picks another
    // family, the note keeps the name it had.
    QString m_givenName;
    QString m_shownFamily;
};
