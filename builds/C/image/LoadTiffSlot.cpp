// The loader's request slot of this build: no 'Live' filter, every file between the cuts.
#include "image/LoadTiff.h"

void LoadTiff::loadTiffs(QStringList files, int skip, int cutFirst, int cutLast)
{
    loadList(files, false, skip, cutFirst, cutLast);
}
