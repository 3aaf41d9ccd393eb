// Batch commands of image, map and spectra export and of the save panel.
#include "mainwindow/Body.h"

#include "mainwindow/BodyCommands.h"

namespace BatchCommands {

const QVector<Entry> &exportCommands()
{
    static const QVector<Entry> commands = {};
    return commands;
}

} // namespace BatchCommands
