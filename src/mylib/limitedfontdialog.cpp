/*
 * Keeps a font dialog open on OK while the chosen size, rounded to whole points, lies outside the
 * limits; any other result closes it as usual.
 */
#include "mylib/limitedfontdialog.h"

#include <QMessageBox>

LimitedFontDialog::LimitedFontDialog(const QFont &initial, int smallest, int largest, QWidget *parent)
    : QFontDialog(initial, parent)
    , m_smallest(smallest)
    , m_largest(largest)
{
    // The size check needs Qt's own dialog; a desktop's native one would bypass done().
    setOption(QFontDialog::DontUseNativeDialog);
}

void LimitedFontDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        // Fractional sizes are rounded first: 7.5 becomes 8, so it passes when the smallest
        // allowed size is 8.
        const int size = qRound(currentFont().pointSizeF());
        if (size < m_smallest || size > m_largest) {
            QMessageBox::warning(this, windowTitle(),
                                 tr("Size must be between %1 and %2 points.").arg(m_smallest).arg(m_largest));
            // Not calling the base done() is what keeps the dialog open.
            return;
        }
    }
    QFontDialog::done(result);
}
