// With no session bus to ask (ctest points the bus address nowhere), the tokens stay in memory for this run.
#include "TTokenStore.h"

#include <gtest/gtest.h>

namespace {

TEST(NoCredentialService, TheStoreKeepsTokensForThisRunOnly) {
  const QString server = QStringLiteral("127.0.0.1:8443");
  const QString login = QStringLiteral("operator");
  auto store = MakeTokenStore();
  ASSERT_TRUE(store->Write(server, login, {QStringLiteral("a1"), QStringLiteral("r1")}));
  EXPECT_EQ(store->Read(server, login)->AccessToken, QStringLiteral("a1"));
  EXPECT_FALSE(MakeTokenStore()->Read(server, login).has_value()) << "a store made afresh is the next run";
}

}  // namespace
