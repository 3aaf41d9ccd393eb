// Batch commands of the calibration panel and the energy-shift map.
#include "mainwindow/Body.h"

#include "mainwindow/BodyCommands.h"

namespace BatchCommands {

const QVector<Entry> &calibCommands()
{
    static const QVector<Entry> commands = {};
    return commands;
}

} // namespace BatchCommands
