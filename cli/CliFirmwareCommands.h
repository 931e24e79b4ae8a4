#pragma once
// pemuctl firmware FILE.eraw: the firmware update run from a terminal, with a progress bar on stderr.

#include <QString>

class TCliRun;

int RunFirmware(TCliRun& run);

// One state of the progress bar on stderr: "[#####-----]  50 %  блок 2 из 3" for `position` image bytes sent of
// `maximum`.
QString FirmwareProgressBar(int position, int maximum);
