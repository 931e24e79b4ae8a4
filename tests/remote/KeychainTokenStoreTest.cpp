// The credential store for real, in a private D-Bus session with a throw-away keyring (see
// with-throwaway-keyring.sh, which ctest runs this under).
#include "TTokenStore.h"

#include <gtest/gtest.h>

namespace {

const QString Server = QStringLiteral("127.0.0.1:8443");

// What a later run of the program sees is what a store made afresh reads.
std::optional<TStoredTokens> ReadInNextRun(const QString& server, const QString& login) {
  return MakeTokenStore()->Read(server, login);
}

TEST(KeychainTokenStore, TokensOutliveTheStoreAndStayApartPerServerAndLogin) {
  {
    auto store = MakeTokenStore();
    ASSERT_TRUE(store->Write(Server, QStringLiteral("operator"), {QStringLiteral("a1"), QStringLiteral("r1")}));
    ASSERT_TRUE(store->Write(Server, QStringLiteral("оператор"), {QStringLiteral("a2"), QStringLiteral("r2")}));
    ASSERT_TRUE(store->Write(QStringLiteral("other:443"), QStringLiteral("operator"),
                             {QStringLiteral("a3"), QStringLiteral("r3")}));
  }
  const auto first = ReadInNextRun(Server, QStringLiteral("operator"));
  ASSERT_TRUE(first.has_value()) << "tokens did not reach the credential store (is gnome-keyring installed?)";
  EXPECT_EQ(first->AccessToken, QStringLiteral("a1"));
  EXPECT_EQ(first->RefreshToken, QStringLiteral("r1"));
  EXPECT_EQ(ReadInNextRun(Server, QStringLiteral("оператор"))->AccessToken, QStringLiteral("a2"));
  EXPECT_EQ(ReadInNextRun(QStringLiteral("other:443"), QStringLiteral("operator"))->RefreshToken,
            QStringLiteral("r3"));

  // A renewal replaces the pair; a removal leaves the neighbours alone.
  ASSERT_TRUE(
      MakeTokenStore()->Write(Server, QStringLiteral("operator"), {QStringLiteral("a4"), QStringLiteral("r4")}));
  EXPECT_EQ(ReadInNextRun(Server, QStringLiteral("operator"))->RefreshToken, QStringLiteral("r4"));
  MakeTokenStore()->Remove(Server, QStringLiteral("operator"));
  EXPECT_FALSE(ReadInNextRun(Server, QStringLiteral("operator")).has_value());
  EXPECT_TRUE(ReadInNextRun(Server, QStringLiteral("оператор")).has_value());
}

}  // namespace
