#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

// A PNG of one colour, as a screenshot tool or a browser puts one on the clipboard.
QByteArray pngOf(QSize size, QColor colour);
