#pragma once

#include <QString>

// Recycled copies of removed text, in the recycled-notes folder.

// The full path of a file that does not yet exist in the recycled-notes folder, named
// "note" + the date and time + counter digits + ".rtf"; empty when no free name was found.
QString MakeRecycledFileName();
