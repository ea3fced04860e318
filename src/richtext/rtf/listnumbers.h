#pragma once

#include <QString>
#include <QTextFormat>

class QTextBlock;

// Numbered lists that do not start at 1 (a pasted <ol start="5">, a file's \pnstart or
// \levelstartat): Qt's lists count from 1, so the start is a property of the list's format
// and the labels are worked out here, for the pane and the writer alike.
namespace rtf {

inline constexpr int listStartProperty = QTextFormat::UserProperty + 0x4b61;

// The number of the block's item in its list, the list's start counted in; 0 outside lists.
int listItemNumber(const QTextBlock &block);

// The item's label as the pane shows it ("5.", "e)", "iv."); empty for bullets and outside lists.
QString listItemText(const QTextBlock &block);

} // namespace rtf
