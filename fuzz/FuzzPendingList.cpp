// The pending list ("IDs" of the server's section in "PEMURida.ini") as the client restores it: every item it
// keeps is a Pending row of the given server, and what it writes back restores to the same rows.
#include "ServerSettings.h"

#include "FuzzRequire.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString server = QStringLiteral("example.org");
  const QString ids = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::vector<TObjectSendCommand> rows = ParsePendingList(ids, server);
  std::vector<const TObjectSendCommand*> kept;
  for (const TObjectSendCommand& row : rows) {
    Require(row.State == Pending && row.ServerAddress == server && !row.SettingsKnown);
    kept.push_back(&row);
  }

  const QString written = FormatPendingList(kept, server);
  const std::vector<TObjectSendCommand> restored = ParsePendingList(written, server);
  Require(restored.size() == rows.size());
  std::vector<const TObjectSendCommand*> again;
  for (std::size_t i = 0; i < restored.size(); ++i) {
    Require(restored[i].DeviceNumber == rows[i].DeviceNumber && restored[i].QueryId == rows[i].QueryId);
    again.push_back(&restored[i]);
  }
  Require(FormatPendingList(again, server) == written);
  return 0;
}
