/*
 * Builds the program icon from seven built-in PNG sizes, 16 to 256 pixels.
 */
#include "app/appicon.h"

QIcon QuilloryIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1/quillory.png").arg(size), QSize(size, size));
    return icon;
}
