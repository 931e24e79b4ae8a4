/*
 * Scans one folder and deletes each temporary file that TemporaryFileMaker attributes to a process
 * no longer running.
 */
#include "LeftoverTemporaries.h"

#include "AtomicFile.h"
#include "ProcessId.h"

void RemoveLeftoverTemporaries(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::optional<std::uint32_t> maker = TemporaryFileMaker(entry->path());
    if (!maker || ProcessIsRunning(*maker)) continue;
    std::error_code ignored;
    // symlink_status does not follow links, so only plain files are removed, never a link or its
    // target.
    if (std::filesystem::is_regular_file(entry->symlink_status(ignored)))
      std::filesystem::remove(entry->path(), ignored);
  }
}
