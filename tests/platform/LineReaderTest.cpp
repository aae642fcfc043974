// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/LineReader.h"
#include "tests/support/ScratchDir.h"

namespace {

// What the reader gives for `bytes` with a limit of `limit`: each line as
// it came, a line too long as "<long>", an error as "<error>".
std::vector<std::string> Lines(const std::string& bytes, std::size_t limit) {
  testsupport::TScratchDir dir;
  testsupport::WriteFileBytes(dir.File("in"), bytes);
  const int fd = ::open(dir.File("in").c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  plat::TLineReader reader(fd, limit);
  std::vector<std::string> lines;
  std::string_view line;
  for (;;) {
    const plat::TLineReader::TResult result = reader.Next(line);
    if (result == plat::TLineReader::lrEnd) break;
    if (result == plat::TLineReader::lrError) {
      lines.push_back("<error>");
      break;
    }
    lines.push_back(result == plat::TLineReader::lrTooLong ? "<long>" : std::string(line));
    lines.back() += "@" + std::to_string(reader.LineNumber());
  }
  ::close(fd);
  return lines;
}

TEST(LineReader, GivesEachLineUpToTheLimitAndSkipsLongerOnesWithoutHoldingThem) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines("", 8), V{});
  EXPECT_EQ(Lines("a\nbc\r\n\nlast", 8), (V{"a@1", "bc\r@2", "@3", "last@4"}));
  EXPECT_EQ(Lines("12345678\n123456789\nx\n", 8), (V{"12345678@1", "<long>@2", "x@3"}));
  // CR LF is the line end: a line of the limit before it fits, one more
  // byte does not, whether the CR and LF come together or the file ends on the CR.
  EXPECT_EQ(Lines("12345678\r\n123456789\r\nx\r\n", 8), (V{"12345678\r@1", "<long>@2", "x\r@3"}));
  EXPECT_EQ(Lines("12345678\r", 8), (V{"12345678\r@1"}));
  EXPECT_EQ(Lines("123456789\r", 8), (V{"<long>@1"}));
  // The first read of 64 KiB ends on the CR.
  const std::string crlf_long(65535, 'c');
  EXPECT_EQ(Lines(crlf_long + "\r\n" + crlf_long + "c\r\n", crlf_long.size()),
            (V{crlf_long + "\r@1", "<long>@2"}));
  // A long last line without a line end, and one of a piece's size and more.
  EXPECT_EQ(Lines("ok\n" + std::string(20, 'z'), 8), (V{"ok@1", "<long>@2"}));
  const std::string huge(300 * 1024, 'h');
  EXPECT_EQ(Lines(huge + "\n" + huge.substr(0, 100) + "\n", 1000),
            (V{"<long>@1", huge.substr(0, 100) + "@2"}));
  EXPECT_EQ(Lines(huge + "\nend\n", huge.size()), (V{huge + "@1", "end@2"}));
  // A directory cannot be read as text.
  testsupport::TScratchDir dir;
  const int fd = ::open(dir.Path().c_str(), O_RDONLY);
  plat::TLineReader reader(fd);
  std::string_view line;
  EXPECT_EQ(reader.Next(line), plat::TLineReader::lrError);
  EXPECT_EQ(reader.Error(), EISDIR);
  ::close(fd);
}

}  // namespace
