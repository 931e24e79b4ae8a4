#pragma once
// pemuctl autotare start|stop|pause|points: automatic taring run from a terminal.

#include <string>
#include <string_view>

struct TCliOptions;
class TCliRun;

// --tank, --points, --barrel, --pulses, --fix, --deviation.
bool IsAutoTareOption(std::string_view name);
// Checks options.AutoTareValues into options.AutoTare, as the taring page checks its boxes; false with the
// page's text in `error`.
bool ParseAutoTareOptions(TCliOptions& options, std::string& error);

int RunAutoTareStart(TCliRun& run);
int RunAutoTareStop(TCliRun& run);
int RunAutoTarePause(TCliRun& run);
int RunAutoTarePoints(TCliRun& run);
