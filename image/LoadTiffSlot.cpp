// The loader's request slot, with the 'Live' filter of the file panel.
#include "image/LoadTiff.h"

void LoadTiff::loadTiffs(QStringList files, bool ignoreLive, int skip, int cutFirst, int cutLast)
{
    loadList(files, ignoreLive, skip, cutFirst, cutLast);
}
