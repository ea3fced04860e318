#include "storage/recycling.h"

QString MakeRecycledFileName()
{
    return QString();
}
