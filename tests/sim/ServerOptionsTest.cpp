// pemu-server's command line.

#include "ServerOptions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Minimal arguments an accepted command line needs here; the first bad case drops --user from them
// to show it is required.
const std::vector<std::string> Required = {"--cert-dir", "/tmp/certs", "--user", "operator:pw"};

// Appends the extra arguments after Required, so a further --user adds a second login instead of
// replacing "operator", which the full-command-line test relies on.
std::vector<std::string> With(std::vector<std::string> extra) {
  std::vector<std::string> args = Required;
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

TEST(ServerOptions, FullCommandLine_fillsTheSetup) {
  TServerSetup setup;
  std::string error;
  // Passing nullptr as the environment password means every --user here must carry its own
  // password after a colon.
  ASSERT_TRUE(ParseServerCommandLine(With({"--port",
                                           "8443",
                                           "--make-certs",
                                           "--user",
                                           "second:a:b",
                                           "--access-lifetime",
                                           "60",
                                           "--refresh-lifetime",
                                           "0",
                                           "--device",
                                           "123456",
                                           "--device",
                                           "777777:3,12",
                                           "--reply-delay",
                                           "2000",
                                           "--fault",
                                           "/gettoken=stall",
                                           "--fault",
                                           "/devices/add/commandrequest=ill-typedx3",
                                           "--fault",
                                           "/devices/add/commandrequest=drop"}),
                                     nullptr, setup, error))
      << error;
  EXPECT_EQ(setup.CertDir, "/tmp/certs");
  EXPECT_TRUE(setup.MakeCerts);
  EXPECT_EQ(setup.Options.Port, 8443);
  // A --user value splits at its first colon only, so "second:a:b" gives login "second" with
  // password "a:b".
  EXPECT_EQ(setup.Options.Users, (std::map<std::string, std::string>{{"operator", "pw"}, {"second", "a:b"}}));
  EXPECT_EQ(setup.Options.AccessLifetimeS, 60);
  EXPECT_EQ(setup.Options.RefreshLifetimeS, 0);
  // Devices given replace the default one.
  EXPECT_EQ(setup.Options.Devices,
            (std::map<std::int64_t, std::vector<std::uint8_t>>{{123456, {}}, {777777, {3, 12}}}));
  EXPECT_EQ(setup.Options.ReplyDelayMs, 2000);
  // Faults keep command-line order; one without an xN suffix counts once, while "ill-typedx3"
  // gives a count of 3.
  ASSERT_EQ(setup.Faults.size(), 3u);
  EXPECT_EQ(setup.Faults[0].Fault, SimServerFaultStall);
  EXPECT_EQ(setup.Faults[0].Count, 1);
  EXPECT_EQ(setup.Faults[1].Path, "/devices/add/commandrequest");
  EXPECT_EQ(setup.Faults[1].Fault, SimServerFaultIllTyped);
  EXPECT_EQ(setup.Faults[1].Count, 3);
  EXPECT_EQ(setup.Faults[2].Fault, SimServerFaultDropConnection);
}

TEST(ServerOptions, PasswordFromTheEnvironment_forOneLoginWithout) {
  TServerSetup setup;
  std::string error;
  // With a password from the environment, a single --user without a colon takes that password.
  ASSERT_TRUE(ParseServerCommandLine({"--cert-dir", "c", "--user", "operator"}, "from-env", setup, error)) << error;
  EXPECT_EQ(setup.Options.Users.at("operator"), "from-env");
  // Without an environment password a bare login has no password and is refused.
  EXPECT_FALSE(ParseServerCommandLine({"--cert-dir", "c", "--user", "operator"}, nullptr, setup, error));
  // The environment password serves one login only; two bare --user entries are refused even when
  // it is set.
  EXPECT_FALSE(ParseServerCommandLine({"--cert-dir", "c", "--user", "a", "--user", "b"}, "x", setup, error));
}

TEST(ServerOptions, BadCommandLines_areRefusedWithAMessage) {
  // Each entry breaks a single rule, so a failure points at one check: out-of-range port, option
  // without value, empty login or password, device id 0, a bad or trailing device list entry,
  // negative delay, non-numeric lifetime, fault path without a leading slash, unknown fault or
  // zero count.
  const std::vector<std::vector<std::string>> cases = {
      {"--cert-dir", "c"},
      With({"--port", "65536"}),
      With({"--port"}),
      With({"--user", ":pw"}),
      With({"--user", "login:"}),
      With({"--device", "0"}),
      With({"--device", "12:255"}),
      With({"--device", "12:1,"}),
      With({"--reply-delay", "-1"}),
      With({"--access-lifetime", "soon"}),
      With({"--fault", "gettoken=500"}),
      With({"--fault", "/gettoken=teapot"}),
      With({"--fault", "/gettoken=500x0"}),
      With({"--verbose", "x"}),
  };
  for (const auto& args : cases) {
    TServerSetup setup;
    std::string error;
    std::string line;
    // Joins the arguments with spaces for the trace, so a failing case shows its command line.
    for (const std::string& arg : args) line += arg + " ";
    SCOPED_TRACE(line);
    EXPECT_FALSE(ParseServerCommandLine(args, nullptr, setup, error));
    // A refusal must also explain itself; an empty message fails here.
    EXPECT_NE(error, "");
  }
}

}  // namespace

// Whoever may change the certificate folder chooses the CA the clients are told to trust and the server's key.
TEST(ServerOptions, CertDir_defaultInTheRuntimeFolder_refusedWhenOthersOwnOrMayWriteIt) {
  // The fresh folder stands as the runtime folder, so the default certificate folder is made
  // inside it.
  char pattern[] = "/tmp/pemu-cert-dir-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path root(pattern);
  // setenv changes XDG_RUNTIME_DIR for the whole test process, so the old value is kept and put
  // back at the end.
  const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = savedRuntime ? savedRuntime : "";
  setenv("XDG_RUNTIME_DIR", pattern, 1);

  TServerSetup made;
  made.MakeCerts = true;
  std::string error;
  // With MakeCerts set and no CertDir, PrepareCertDir fills CertDir with pemu-certs under the
  // runtime folder and creates it with mode 0700, as the next checks show.
  EXPECT_TRUE(PrepareCertDir(made, error)) << error;
  EXPECT_EQ(made.CertDir, root / "pemu-certs");
  struct stat info {};
  ASSERT_EQ(stat(made.CertDir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  struct TCase {
    const char* Name;
    mode_t Mode;
    bool OtherOwner;
    bool Accepted;
  };
  // Readable by others is accepted; writable by group or others, or owned by another user, is
  // refused.
  const TCase cases[] = {
      {"owner-only", 0700, false, true},      {"readable by all", 0755, false, true},
      {"group-writable", 0770, false, false}, {"world-writable", 0777, false, false},
      {"another user's", 0700, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Giving a folder another owner needs root, so that case is skipped for ordinary users.
    if (c.OtherOwner && geteuid() != 0) continue;  // only root can give a folder away
    const std::filesystem::path folder = root / c.Name;
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.Mode), 0);
    if (c.OtherOwner) {
      // Sets an owner and group other than root, who runs this branch.
      ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    }
    TServerSetup setup;
    setup.CertDir = folder;
    error.clear();
    EXPECT_EQ(PrepareCertDir(setup, error), c.Accepted) << error;
    // An accepted folder must leave the message empty and a refused one must fill it.
    EXPECT_EQ(error.empty(), c.Accepted);
  }
  TServerSetup missing;
  missing.CertDir = root / "missing";
  // A folder that does not exist is not created when MakeCerts is false, so preparing it fails.
  EXPECT_FALSE(PrepareCertDir(missing, error)) << "without --make-certs nothing is made";

  if (savedRuntime) {
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
  std::filesystem::remove_all(root);
}
