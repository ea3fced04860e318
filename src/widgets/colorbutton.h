#pragma once

#include "platform/colors.h"

#include <QPushButton>

// A push button that paints itself: its face is filled with BackColor, or with HoverColor
// while the pointer is over it, and its caption is written in ForeColor. The frame comes
// from the current style, so the button fits the desktop theme. The settings dialog uses two
// of them, without caption, as colour swatches.
class TColorButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(TColor BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(TColor ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(TColor HoverColor READ HoverColor WRITE setHoverColor)
public:
    explicit TColorButton(QWidget *parent = nullptr);

    TColor BackColor() const { return FBackColor; }
    void setBackColor(TColor color);
    TColor ForeColor() const { return FForeColor; }
    void setForeColor(TColor color);
    TColor HoverColor() const { return FHoverColor; }
    void setHoverColor(TColor color);

    // What assistive technology says for the button: this label and the face colour in
    // words, "Background color: light yellow", following the colour. A colon at the end of
    // the label (usually the caption beside the button) is left out. Without a label the
    // button is named by its caption, as any button is.
    void setAccessibleLabel(const QString &label);
    QString accessibleLabel() const { return m_accessibleLabel; }

    // False while the pointer is over the button: the face then shows HoverColor.
    bool ShowBackColor() const { return m_showBackColor; }

    // The active button: the one with the focus, or the dialog's default button while the
    // focus is on a control that is not a button. Qt keeps exactly this in isDefault()
    // inside dialogs; elsewhere the focus alone counts.
    bool IsFocused() const { return isDefault() || hasFocus(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setColor(TColor &field, TColor color);
    void updateAccessibleName();

    QString m_accessibleLabel;
    bool m_showBackColor = true;
    TColor FBackColor = colors::clBtnFace;
    TColor FForeColor = colors::clBtnText;
    TColor FHoverColor = colors::clBtnFace;
};
