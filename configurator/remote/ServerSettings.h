#pragma once
// The server entry and the pending list in "PEMURida.ini": [SERVERS] holds "<server address>=<login>:true|false"
// and optionally "CaFile"; the section named after the server address holds "IDs", the requests still awaited.

#include "TObjectSendCommand.h"

#include <QString>

#include <optional>
#include <vector>

class TSettingsStore;

struct TServerEntry {
  QString ServerAddress;
  QString Login;
  bool PasswordSaved = false;
  // Tokens an older file still carries after "true"; taken once into the credential store, never written back.
  QString LegacyAccessToken;
  QString LegacyRefreshToken;
};

// The first [SERVERS] key that is a server address ("CaFile" never is), when there is one.
std::optional<TServerEntry> ReadServerEntry(const TSettingsStore& settings);
// Writes "<login>:true" (tokens kept between runs) or "<login>:false"; an empty address writes nothing.
void WriteServerEntry(TSettingsStore& settings, const QString& serverAddress, const QString& login,
                      bool passwordSaved);
// [SERVERS] "CaFile": a PEM file of CAs trusted besides the system's for a self-hosted server; empty when unset.
QString ReadCaFile(const TSettingsStore& settings);

// "IDs" items "<device number>:<query id>:<description>;" as Pending rows of `serverAddress` whose written values
// are unknown. Items that do not start with two integers are skipped.
std::vector<TObjectSendCommand> ParsePendingList(const QString& ids, const QString& serverAddress);
// The Pending rows of `serverAddress`, in order. A new sensor password never reaches the file, and ';' or ':' in
// a description cannot break the list.
QString FormatPendingList(const std::vector<const TObjectSendCommand*>& rows, const QString& serverAddress);

std::vector<TObjectSendCommand> ReadPendingList(const TSettingsStore& settings, const QString& serverAddress);
// Writes "IDs" (also when empty) to the section `serverAddress`; an empty address writes nothing.
void WritePendingList(TSettingsStore& settings, const QString& serverAddress,
                      const std::vector<const TObjectSendCommand*>& rows);
