/*
 * Checks TSha256 against fixed digests, feeding each message in pieces of up to 1000 characters,
 * then checks that Sha256OfFile gives the digest of a file's bytes as hashed in memory and gives
 * no value for a file that does not exist.
 */
#include <gtest/gtest.h>

#include <string>

#include "Sha256.h"
#include "UpdaterTestSupport.h"

namespace {

// Lengths around the block padding (55, 56 and 64 bytes) and a long run over many blocks fed in pieces.
TEST(Sha256, KnownDigests) {
  struct TCase {
    std::string message;
    const char* digest;
  };
  const TCase cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const TCase& c : cases) {
    // The trace shows the message's size rather than the message, since one message is a million
    // characters long.
    SCOPED_TRACE(c.message.size());
    TSha256 hash;
    // A million-character message goes in as 1000 calls to Add, the shorter ones in one call and
    // the empty one in none, so Finish must also work when Add was never called.
    for (std::size_t at = 0; at < c.message.size(); at += 1000)
      hash.Add(std::string_view(c.message).substr(at, 1000));
    EXPECT_EQ(HexText(hash.Finish()), c.digest);
  }
}

TEST(Sha256, FileDigestIsTheDigestOfItsBytesAndMissingFileHasNone) {
  TTempFolder temp;
  const std::string content(200000, '\xA5');
  WriteTextFile(temp.Path() / "program", content);
  TSha256 hash;
  // The same bytes hashed in memory give the digest the file read must match.
  hash.Add(content);

  const auto digest = Sha256OfFile(temp.Path() / "program");

  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(*digest, hash.Finish());
  // A missing file gives nullopt, not the digest of empty content.
  EXPECT_FALSE(Sha256OfFile(temp.Path() / "missing").has_value());
}

}  // namespace
