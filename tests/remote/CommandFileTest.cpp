/*
 * Checks WriteCommandFile, which writes the lines in Windows-1251 with CR LF after each, leaves
 * out empty lines and replaces the old contents, even with an empty list. The file gets owner-only
 * read and write permission, and a failed write reports a reason and creates nothing.
 */
#include "CommandFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  // A fixed marker for an unopenable file, so a missing file never equals an expected empty
  // content.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(CommandFile, WritesNonEmptyLinesInCp1251WithCrLfAndReplacesTheOldFile) {
  QTemporaryDir folder;
  const QString path = folder.filePath("command.atc");
  ASSERT_TRUE(WriteCommandFile(path, {"S485=20:10:300:19200:31;", "", "Ж;"}));
  EXPECT_EQ(ReadAll(path), QByteArray("S485=20:10:300:19200:31;\r\n\xC6;\r\n"));
  ASSERT_TRUE(WriteCommandFile(path, {"A"}));
  EXPECT_EQ(ReadAll(path), QByteArray("A\r\n"));
  ASSERT_TRUE(WriteCommandFile(path, {}));
  EXPECT_EQ(ReadAll(path), QByteArray());
}

TEST(CommandFile, IsReadableByItsOwnerOnly) {
  // Its lines carry sensor passwords.
  QTemporaryDir folder;
  const QString path = folder.filePath("command.atc");
  ASSERT_TRUE(WriteCommandFile(path, {"S485=20:10:300:19200:31;"}));
  EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
}

TEST(CommandFile, AFailedSaveReportsWhyAndLeavesNothingHalfWritten) {
  QTemporaryDir folder;
  QString error;
  EXPECT_FALSE(WriteCommandFile(folder.filePath("missing/command.atc"), {"A"}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(folder.filePath("missing/command.atc")));
}

}  // namespace
