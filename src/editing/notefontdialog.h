#pragma once

#include "richtext/richedit.h"

#include <QDialog>
#include <QFont>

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

    // The style entry of a family that is bold and italic as asked; empty when it has none.
    static QString styleEntryFor(const QString &family, bool bold, bool italic);

    QListView *m_sizeList = nullptr;
    // What the text had, and what the picker showed for it: OK takes over only what differs
    // from what was shown. A font this machine lacks is shown as its nearest match; unless
    // the user picks another family, the note keeps the name it had.
    TextAttributes m_given;
    QFont m_shown;
    int m_shownColor = -1;
    // The family the picker shows, and the style to keep when the user picks another family.
    QString m_pickerFamily;
    bool m_pickerBold = false;
    bool m_pickerItalic = false;
};
