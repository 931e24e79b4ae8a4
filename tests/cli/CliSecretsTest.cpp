// Where pemuctl's passwords come from besides an argument: a file only its owner may read, an environment
// variable, the terminal. One helper for the sensor's, the new and the server's password.

#include "CliSecrets.h"
#include "PemuctlProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

constexpr const char* Variable = "PEMU_TEST_SECRET";

class CliSecrets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    qunsetenv(Variable);
  }
  void TearDown() override { qunsetenv(Variable); }

  std::string File(const char* name, const QByteArray& text, mode_t mode) const {
    const QString path = folder_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    return path.toStdString();
  }

  QTemporaryDir folder_;
};

TEST_F(CliSecrets, FirstSourceThatHasOne_fileThenVariable_nothingWithoutAny) {
  QString error;
  EXPECT_EQ(ReadSecret({std::nullopt, Variable, {}, {}}, error), std::nullopt);
  EXPECT_TRUE(error.isEmpty()) << "no source is no failure";

  qputenv(Variable, "fromvariable");
  EXPECT_EQ(ReadSecret({std::nullopt, Variable, {}, {}}, error), QString("fromvariable"));
  // Only the first line, without its line end: what an editor or echo leaves behind.
  EXPECT_EQ(ReadSecret({File("own", "fromfile\r\nsecond line\n", 0600), Variable, {}, {}}, error),
            QString("fromfile"));
  EXPECT_EQ(ReadSecret({File("empty", "", 0600), Variable, {}, {}}, error), QString(""));
}

// A file someone else could read gives the password away; one someone else owns or may write chooses it.
TEST_F(CliSecrets, FileOthersCouldReachOrNoFile_isRefusedNotSkipped) {
  qputenv(Variable, "fromvariable");
  struct TCase {
    const char* Name;
    std::string Path;
  };
  const std::string folder = folder_.path().toStdString();
  std::vector<TCase> cases = {
      {"readable by the group", File("group", "x", 0640)},
      {"readable by all", File("all", "x", 0604)},
      {"writable by the group", File("gw", "x", 0620)},
      {"a folder", folder},
      {"missing", folder + "/missing"},
      {"too long to be a password", File("big", QByteArray(5000, 'x'), 0600)},
  };
  if (geteuid() == 0) {
    const std::string other = File("other", "x", 0600);
    EXPECT_EQ(::chown(other.c_str(), 65534, 65534), 0);
    cases.push_back({"another user's", other});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QString error;
    EXPECT_EQ(ReadSecret({c.Path, Variable, {}, {}}, error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
  }
}

// The server's password takes the same sources; a refused file ends the run before any connection.
TEST_F(CliSecrets, ServerPasswordFileOthersMayRead_isAUsageError) {
  const TRunResult run =
      RunPemuctl({"remote", "send", "--device", "123456", "S485=1;", "--server", "127.0.0.1:1", "--login", "operator",
                  "--server-password-file", QString::fromStdString(File("server", "secret-42", 0644))});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_TRUE(run.Err.join('\n').contains("chmod 600")) << run.Err.join('\n').toStdString();
}

}  // namespace
