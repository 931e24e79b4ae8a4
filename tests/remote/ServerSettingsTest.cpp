/*
 * Checks how server settings are kept in the SERVERS section of an INI file. Each server is a key
 * whose value is "login:flag", older files add two tokens after it, and the CaFile key is never
 * taken for a server. Pending queries are saved per server as one "device:query:description;"
 * list. The list goes under the key IDs in a section named after the server. It reads back as
 * pending rows with no command and no known settings.
 */
#include "ServerSettings.h"

#include "TIniFile.h"

#include <gtest/gtest.h>

namespace {

// Keys are set in the order given. The order matters because ReadServerEntry takes the first key
// that is not CaFile.
TIniFile ServersSection(const std::vector<std::pair<QString, QString>>& keys) {
  TIniFile settings;
  for (const auto& [key, value] : keys) settings.SetValue("SERVERS", key, value);
  return settings;
}

TEST(ServerEntry, ReadsTheFirstAddressKeyAndItsLoginFlagAndOldTokens) {
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QString>> keys;
    QString address, login;
    bool saved;
    QString legacyAccess, legacyRefresh;
  };
  // The flag must read true for the password to count as saved. Old tokens are read only after a
  // true flag, and a value with no colon gives an empty login.
  const Case cases[] = {
      {"kept", {{"srv.example:8443/api", "op:true"}}, "srv.example:8443/api", "op", true, "", ""},
      {"password asked", {{"srv", "op:false"}}, "srv", "op", false, "", ""},
      {"CaFile first is no server", {{"CaFile", "/etc/ca.pem"}, {"srv", "op:true"}}, "srv", "op", true, "", ""},
      {"old file with tokens", {{"srv", "op:true:AT:RT"}}, "srv", "op", true, "AT", "RT"},
      {"tokens after false are ignored", {{"srv", "op:false:AT:RT"}}, "srv", "op", false, "", ""},
      {"one field only", {{"srv", "op"}}, "srv", "", false, "", ""},
      {"empty value", {{"srv", ""}}, "srv", "", false, "", ""},
      {"empty login", {{"srv", ":true"}}, "srv", "", true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TServerEntry> entry = ReadServerEntry(ServersSection(c.keys));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->ServerAddress, c.address);
    EXPECT_EQ(entry->Login, c.login);
    EXPECT_EQ(entry->PasswordSaved, c.saved);
    EXPECT_EQ(entry->LegacyAccessToken, c.legacyAccess);
    EXPECT_EQ(entry->LegacyRefreshToken, c.legacyRefresh);
  }
  // With no address key, even when CaFile is present, no entry comes back.
  EXPECT_FALSE(ReadServerEntry(TIniFile()).has_value());
  EXPECT_FALSE(ReadServerEntry(ServersSection({{"CaFile", "/etc/ca.pem"}})).has_value());
}

TEST(ServerEntry, WritesLoginAndFlagOnlyAndNothingForAnEmptyAddress) {
  TIniFile settings = ServersSection({{"srv", "op:true:AT:RT"}, {"CaFile", "/etc/ca.pem"}});
  // Rewriting drops the old tokens. An empty address writes nothing, so the key list and CaFile
  // stay as they were.
  WriteServerEntry(settings, "srv", "op", true);
  EXPECT_EQ(settings.Value("SERVERS", "srv"), "op:true");
  WriteServerEntry(settings, "srv", "op", false);
  EXPECT_EQ(settings.Value("SERVERS", "srv"), "op:false");
  WriteServerEntry(settings, "", "op", true);
  EXPECT_EQ(settings.Keys("SERVERS"), QStringList({"srv", "CaFile"}));
  EXPECT_EQ(ReadCaFile(settings), "/etc/ca.pem");
}

TEST(PendingList, ParsesItemsWith64BitQueryIdsAndSkipsWhatDoesNotStartWithTwoIntegers) {
  // Items are split on ';' and their fields on ':'. "junk" and "77:x:bad" do not start with two
  // integers and are skipped. "20002:7:a:b" keeps only "a" as its description.
  const std::vector<TObjectSendCommand> rows =
      ParsePendingList("123456:5000000001:Чтение настроек;junk;77:x:bad;10001:42;20002:7:a:b;", "srv");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].DeviceNumber, 123456);
  EXPECT_EQ(rows[0].QueryId, 5000000001LL);
  EXPECT_EQ(rows[0].Description, "Чтение настроек");
  EXPECT_EQ(rows[1].QueryId, 42);
  EXPECT_EQ(rows[1].Description, "");
  EXPECT_EQ(rows[2].Description, "a");  // the text before the next colon
  for (const TObjectSendCommand& row : rows) {
    EXPECT_EQ(row.State, Pending);
    EXPECT_FALSE(row.SettingsKnown);
    EXPECT_EQ(row.ServerAddress, "srv");
    EXPECT_TRUE(row.CommandText.empty());
  }
}

TEST(PendingList, StoresOnlyPendingRowsOfTheServerWithoutPasswordsOrSeparators) {
  std::vector<TObjectSendCommand> rows(5);
  // Fills row i with device 10000+i and query 5000000000+i.
  const auto set = [&](std::size_t i, TCommandState state, const char* server, const char* description) {
    rows[i].State = state;
    rows[i].ServerAddress = server;
    rows[i].Description = description;
    rows[i].DeviceNumber = 10000 + static_cast<int>(i);
    rows[i].QueryId = 5000000000LL + static_cast<std::int64_t>(i);
  };
  set(0, Pending, "srv", "Пароль изменён на секрет12");
  set(1, Answered, "srv", "answered");
  set(2, Pending, "other", "elsewhere");
  set(3, Composed, "", "composed");
  set(4, Pending, "srv", "a;b:c");
  std::vector<const TObjectSendCommand*> pointers;
  for (const TObjectSendCommand& row : rows) pointers.push_back(&row);

  // Only rows 0 and 4 are pending on "srv". The new password in a description is masked, and ';'
  // and ':' become ',' so a description cannot split the list.
  const QString ids = FormatPendingList(pointers, "srv");
  EXPECT_EQ(ids, "10000:5000000000:Пароль изменён на ********;10004:5000000004:a,b,c;");
  const std::vector<TObjectSendCommand> restored = ParsePendingList(ids, "srv");
  ASSERT_EQ(restored.size(), 2u);
  EXPECT_EQ(restored[1].Description, "a,b,c");

  TIniFile settings;
  WritePendingList(settings, "srv", pointers);
  EXPECT_EQ(ReadPendingList(settings, "srv").size(), 2u);
  WritePendingList(settings, "srv", {});
  // An empty list is still written, so a stale list cannot come back on the next read.
  EXPECT_TRUE(settings.Keys("srv").contains("IDs"));  // written also when empty
  EXPECT_TRUE(ReadPendingList(settings, "srv").empty());
}

}  // namespace
