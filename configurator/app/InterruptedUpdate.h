#pragma once
// An update that ZRUpdate left half done in the program folder (its manifest or roll-back journal is still in the
// stage folder). The configurator hands it back to ZRUpdate before checking its own file, which may be one that
// update was replacing.

#include <QString>

bool InterruptedUpdatePending(const QString& programFolder);

// ZRUpdate marks the programs it starts: it has then already tried to finish such an update, and handing it back
// again would only start the two programs in turn for ever.
bool StartedByUpdater();
