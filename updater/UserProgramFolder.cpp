#include "UserProgramFolder.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// Only an absolute folder: a relative one would land wherever the updater happens to run.
fs::path FolderFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  fs::path folder(value);
  return folder.is_absolute() ? folder : fs::path();
}

}  // namespace

fs::path UserProgramFolder() {
  // The order Qt's GenericConfigLocation takes them in; each system sets only its own.
  fs::path base = FolderFromEnvironment("XDG_CONFIG_HOME");
  if (base.empty()) base = FolderFromEnvironment("LOCALAPPDATA");
  if (base.empty()) {
    const fs::path home = FolderFromEnvironment("HOME");
    if (!home.empty()) base = home / ".config";
  }
  return base.empty() ? base : base / "PEMURida";
}
