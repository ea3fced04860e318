#pragma once

#include <QFontDialog>

// A font dialog that accepts only point sizes within limits: OK with a size outside them
// keeps the dialog open and says which sizes are possible.
class LimitedFontDialog : public QFontDialog {
    Q_OBJECT
public:
    LimitedFontDialog(const QFont &initial, int smallest, int largest, QWidget *parent = nullptr);

    int smallestSize() const { return m_smallest; }
    int largestSize() const { return m_largest; }

    void done(int result) override;

private:
    int m_smallest;
    int m_largest;
};
