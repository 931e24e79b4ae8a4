#include <string>
#include <vector>

#include "TUpdater.h"

// Wide arguments: folder and program paths may hold any character, whatever the system's code page.
int wmain(int argc, wchar_t* argv[]) {
  const std::vector<TUpdater::TArgument> arguments(argv, argv + argc);
  return TUpdater::Main(arguments);
}
