// The pemu-server program as scripts run it: certificates made on request, the port read from its first line,
// faults from the command line, ended by a signal.

#include "TChildProgram.h"
#include "TSimServerTestClient.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(PemuServerProgram, MakesCertificatesServesAndEndsOnSigterm) {
  char pattern[] = "/tmp/pemu-server-run-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  // Without --cert-dir the certificates live in the user's runtime folder.
  const fs::path certs = fs::path(pattern) / "pemu-certs";
  TChildProgram server(
      PEMU_SERVER_PROGRAM,
      {"--port", "0", "--make-certs", "--user", "operator", "--device", "777777:3", "--fault", "/gettoken=500"},
      {"PEMU_SERVER_PASSWORD=from-env", std::string("XDG_RUNTIME_DIR=") + pattern});
  ASSERT_TRUE(server.Started());
  const std::string line = server.ReadLine();
  const std::string prefix = "pemu-server: listening on 127.0.0.1:";
  ASSERT_TRUE(line.starts_with(prefix)) << line;
  const int port = std::stoi(line.substr(prefix.size()));
  EXPECT_GT(port, 0);

  TSimServerTestClient client(port, certs / "ca.pem");
  EXPECT_EQ(client.GetToken("operator", "from-env").Status, 500);
  const TServerAnswer token = client.GetToken("operator", "from-env");
  ASSERT_EQ(token.Status, 200);
  EXPECT_TRUE(fs::exists(certs / "server.key"));
  const TServerAnswer unknown = client.Send(123456, "S485=1:1:300:19200:00;", AccessTokenOf(token));
  EXPECT_EQ(unknown.Json->Find("devices")->Items[0].Find("result")->Text, "error");

  EXPECT_EQ(server.Finish(SIGTERM), 0);
  fs::remove_all(pattern);
}

TEST(PemuServerProgram, MissingCertificates_endWithStatus1_BadOptionWithStatus2) {
  TChildProgram missing(PEMU_SERVER_PROGRAM, {"--cert-dir", "/nonexistent/pemu", "--user", "a:b"}, {});
  EXPECT_EQ(missing.Finish(0), 1);
  TChildProgram bad(PEMU_SERVER_PROGRAM, {"--cert-dir", "/tmp", "--user", "a:b", "--fault", "/x=teapot"}, {});
  EXPECT_EQ(bad.Finish(0), 2);
}

}  // namespace
