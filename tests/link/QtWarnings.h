#pragma once
// Qt's warnings during a test (a port used from the wrong thread shows up here first).

#include <string>
#include <vector>

void InstallQtWarningLog();
// The warnings since the last call.
std::vector<std::string> TakeQtWarnings();
