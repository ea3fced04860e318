#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

// A label that behaves like a web link: link colour, hand cursor, underlined (and, with
// ColorChange, recoloured) while the pointer is over it; a click opens its e-mail address or
// its URL through the desktop. The keyboard reaches it with Tab (a focus frame shows it) and
// opens it with Enter or Space; assistive technology meets it as a link whose description is
// its target.
class TURLLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString URL READ URL WRITE setURL)
    Q_PROPERTY(QString EmailAddress READ EmailAddress WRITE setEmailAddress)
    Q_PROPERTY(QString EmailSubject READ EmailSubject WRITE setEmailSubject)
    Q_PROPERTY(QColor HighlightFontColor READ HighlightFontColor WRITE setHighlightFontColor)
    Q_PROPERTY(bool ColorChange READ ColorChange WRITE setColorChange)
public:
    static inline const QColor LinkColor = QColor(56, 121, 190);

    explicit TURLLabel(QWidget *parent = nullptr);

    QString URL() const { return Furl; }
    // The caption follows the URL while it is empty or still the label's object name.
    void setURL(const QString &url);
    QString EmailAddress() const { return Femail; }
    void setEmailAddress(const QString &address) { Femail = address; }
    QString EmailSubject() const { return FEmailSubject; }
    void setEmailSubject(const QString &subject) { FEmailSubject = subject; }
    QColor HighlightFontColor() const { return FhighlightFontcolor; }
    void setHighlightFontColor(const QColor &color) { FhighlightFontcolor = color; }
    bool ColorChange() const { return Fcolorchange; }
    void setColorChange(bool on) { Fcolorchange = on; }

    QColor fontColor() const;
    bool isHovered() const { return m_hovered; }

    // What a click opens: "mailto:" + address + "?subject=" + subject for an address, the URL
    // otherwise; empty when there is nothing to open.
    static QString ClickTarget(const QString &emailAddress, const QString &url, const QString &emailSubject);
    // An address has an at sign and a dot, and begins with neither.
    static bool LooksLikeEmail(const QString &text);

    // The click: OnClick (clicked), then the target goes to the desktop.
    void Click();

    // What a click opens now (see ClickTarget).
    QString target() const { return ClickTarget(Femail, Furl, FEmailSubject); }

signals:
    void clicked();
    void mouseEntered();
    void mouseLeft();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setFontColor(const QColor &color);

    QString Furl;
    QString Femail;
    QString FEmailSubject;
    QColor FhighlightFontcolor = Qt::red;
    bool Fcolorchange = true;
    QColor FOrigFontColor;
    bool m_hovered = false;
};
