#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

// The main window's place and size as the user sees them: including the window manager's
// frame, which is known only some time after the first showing.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    explicit WindowPlacement(QWidget &window);

    // Place and size of the window including its frame.
    void setOuterGeometry(int left, int top, int width, int height);
    // The thickness of the window manager's frame around the window.
    QMargins frameMargins() const;
    // The outer place and size last asked for.
    QRect wantedOuter() const { return m_wantedOuter; }
    // A stored outer place and size: at least the window's minimum size, and kept on a screen.
    void applyStored(const QRect &outer);
    // After the first showing: once the frame is known, the outer size and place are applied
    // again so the frame, not the client area, has them.
    void applyOnceFramed();

private:
    QWidget &m_window;
    QRect m_wantedOuter;
};
