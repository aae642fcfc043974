// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/Errors.h"
#include "platform/Stream.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class StreamFiles : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return scratch_.File(name); }

  testsupport::TScratchDir scratch_;
  // Initialised from scratch_, so it must stay declared after it.
  fs::path dir_{scratch_.Path()};
};

TEST(MemoryStream, ReadPastEndReturnsOnlyWhatIsThere) {
  plat::TMemoryStream stream;
  stream.WriteBuffer("abcde", 5);
  stream.SetPosition(3);
  char out[8] = {};
  // Two of the five bytes lie beyond position 3, so a request for eight returns 2 and moves the
  // position to 5.
  EXPECT_EQ(2, stream.Read(out, 8));
  EXPECT_EQ(std::string("de"), std::string(out, 2));
  EXPECT_EQ(5, stream.Position());
  EXPECT_EQ(0, stream.Read(out, 1));
  // A position beyond either end reads nothing rather than out of bounds.
  stream.SetPosition(100);
  EXPECT_EQ(0, stream.Read(out, 1));
  stream.SetPosition(-4);
  EXPECT_EQ(0, stream.Read(out, 1));
  // A huge offset saturates instead of wrapping round to a valid position.
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
  stream.SetPosition(huge);
  // Adding 10 to the largest value stays at that value.
  EXPECT_EQ(huge, stream.Seek(10, plat::soCurrent));
  EXPECT_EQ(0, stream.Read(out, 1));
  // A write that would end past the largest offset stores nothing and leaves the size at 5,
  // instead of trying to fill the gap.
  EXPECT_EQ(0, stream.Write("x", 1));
  EXPECT_EQ(5, stream.Size());
}

TEST(MemoryStream, ShortReadBufferRaisesStreamReadError) {
  plat::TMemoryStream stream;
  stream.WriteBuffer("abc", 3);
  stream.SetPosition(1);
  char out[4];
  try {
    // Only two bytes remain after position 1. Read would return a short count here, while
    // ReadBuffer treats anything less than the full request as an error.
    stream.ReadBuffer(out, 3);
    FAIL() << "no error raised";
  } catch (const plat::EReadError& e) {
    EXPECT_STREQ("Stream read error", e.what());
  }
  // Set again explicitly, so the check does not depend on where the failed read left the position.
  stream.SetPosition(1);
  EXPECT_NO_THROW(stream.ReadBuffer(out, 2));
  EXPECT_EQ(0, std::memcmp(out, "bc", 2));
}

TEST(MemoryStream, WriteGrowsAndOverwritesAndFillsGapsWithZero) {
  plat::TMemoryStream stream;
  stream.WriteBuffer("hello", 5);
  stream.SetPosition(1);
  stream.WriteBuffer("EL", 2);
  EXPECT_EQ(5, stream.Size());
  EXPECT_EQ(3, stream.Position());
  stream.SetPosition(7);
  // Position 7 is two past the end at 5: offsets 5 and 6 become zero, the mark lands at 7 and the
  // size becomes 8.
  stream.WriteBuffer("!", 1);
  ASSERT_EQ(8, stream.Size());
  EXPECT_EQ(0, std::memcmp(stream.Memory(), "hELlo\0\0!", 8));
  EXPECT_EQ(8, stream.Seek(0, plat::soEnd));
  EXPECT_EQ(6, stream.Seek(-2, plat::soCurrent));
}

TEST(MemoryStream, WriteFromItsOwnMemoryCopiesTheBytesFirst) {
  plat::TMemoryStream stream;
  stream.WriteBuffer("abcd", 4);
  // Growing moves the block the bytes come from.
  stream.WriteBuffer(stream.Memory(), 4);
  ASSERT_EQ(8, stream.Size());
  EXPECT_EQ(0, std::memcmp(stream.Memory(), "abcdabcd", 8));
  // Source and target are the same stream with its position at the end, so its eight bytes are
  // appended once, and the growing size must not extend the copy.
  stream.SaveToStream(stream);
  ASSERT_EQ(16, stream.Size());
  EXPECT_EQ(0, std::memcmp(stream.Memory(), "abcdabcdabcdabcd", 16));
  // Overlapping source and target.
  stream.SetPosition(0);
  // Copies offsets 1 to 3 onto 0 to 2, turning "abcd" into "bcdd".
  stream.WriteBuffer(stream.Memory() + 1, 3);
  EXPECT_EQ(0, std::memcmp(stream.Memory(), "bcdd", 4));
  stream.SetPosition(2);
  char* first = reinterpret_cast<char*>(stream.Memory());
  // Reads "ddab" from offsets 2 to 5 into offsets 3 to 6 of the same block. A plain forward copy
  // would overwrite bytes before reading them.
  EXPECT_EQ(4, stream.Read(first + 3, 4));
  EXPECT_EQ(0, std::memcmp(stream.Memory(), "bcdddabd", 8));
}

TEST(MemoryStream, SetSizeZeroFillsAndPullsPositionBack) {
  plat::TMemoryStream stream;
  stream.WriteBuffer("abcdef", 6);
  // Shrinking moves the position from 6 back to the new end, 3.
  stream.SetSize(3);
  EXPECT_EQ(3, stream.Position());
  stream.SetPosition(1);
  stream.SetSize(5);
  EXPECT_EQ(1, stream.Position());
  // The regrown bytes must be zero; the "de" cut off earlier must not reappear.
  EXPECT_EQ(0, std::memcmp(stream.Memory(), "abc\0\0", 5));
  stream.Clear();
  EXPECT_EQ(0, stream.Size());
  EXPECT_EQ(0, stream.Position());
}

TEST(MemoryStream, CopyFromZeroTakesWholeSourceFromItsStart) {
  plat::TMemoryStream source;
  source.WriteBuffer("0123456789", 10);
  source.SetPosition(4);
  plat::TMemoryStream target;
  target.WriteBuffer("x", 1);
  // A non-zero count copies from the source's current position, here "456" from offset 4.
  EXPECT_EQ(3, target.CopyFrom(source, 3));
  // Zero ignores the position, now 7, and takes all ten bytes, giving 1 + 3 + 10 = 14 in the
  // target.
  EXPECT_EQ(10, target.CopyFrom(source, 0));
  ASSERT_EQ(14, target.Size());
  EXPECT_EQ(0, std::memcmp(target.Memory(), "x4560123456789", 14));
  source.SetPosition(8);
  // Only two bytes remain after position 8, and a short source is an error, not a partial count.
  EXPECT_THROW(target.CopyFrom(source, 5), plat::EReadError);
}

TEST_F(StreamFiles, SaveAndLoadRoundTripEveryByte) {
  plat::TMemoryStream out;
  // Covers each byte value, so a zero byte or line ending that was cut short or translated would
  // show up.
  for (int i = 0; i < 256; ++i) {
    const auto byte = static_cast<std::uint8_t>(i);
    out.WriteBuffer(&byte, 1);
  }
  out.SaveToFile(Path("bytes.bin"));
  EXPECT_EQ(256u, fs::file_size(Path("bytes.bin")));

  plat::TMemoryStream in;
  // Loading must replace these bytes, not append to them, and leave the position at the start.
  in.WriteBuffer("old contents that must go", 25);
  in.LoadFromFile(Path("bytes.bin"));
  ASSERT_EQ(256, in.Size());
  EXPECT_EQ(0, in.Position());
  EXPECT_EQ(0, std::memcmp(out.Memory(), in.Memory(), 256));
}

TEST_F(StreamFiles, FileStreamReadsWritesSeeksAndTruncates) {
  {
    // The inner scope closes this stream before the file is opened again below.
    plat::TFileStream file(Path("f.d"), plat::fmCreate);
    file.WriteBuffer("abcdefgh", 8);
    EXPECT_EQ(8, file.Size());
    EXPECT_EQ(8, file.Position());
    file.SetSize(5);
    // As with the memory stream, truncation pulls the position back from 8 to the new end.
    EXPECT_EQ(5, file.Position());
    EXPECT_TRUE(file.Flush());
  }
  plat::TFileStream file(Path("f.d"), plat::fmOpenReadWrite);
  EXPECT_EQ(5, file.Size());
  EXPECT_EQ(0, file.Position());
  EXPECT_EQ(2, file.Seek(2, plat::soBeginning));
  char out[8] = {};
  // Three bytes remain after position 2, so the stream is then at its end and the ReadBuffer below
  // must throw.
  EXPECT_EQ(3, file.Read(out, 8));
  EXPECT_EQ(std::string("cde"), std::string(out, 3));
  EXPECT_THROW(file.ReadBuffer(out, 1), plat::EReadError);
  // One before the end at 5 is offset 4, so the write replaces "e" with "Z" without changing the
  // size.
  EXPECT_EQ(4, file.Seek(-1, plat::soEnd));
  file.WriteBuffer("Z", 1);
  file.SetPosition(0);
  file.ReadBuffer(out, 5);
  EXPECT_EQ(std::string("abcdZ"), std::string(out, 5));
}

TEST_F(StreamFiles, WriteToReadOnlyStreamRaisesStreamWriteError) {
  plat::TMemoryStream bytes;
  bytes.WriteBuffer("abc", 3);
  bytes.SaveToFile(Path("ro.d"));
  // Opening succeeds; the missing write access shows only when a write is tried.
  plat::TFileStream file(Path("ro.d"), plat::fmOpenRead);
  try {
    file.WriteBuffer("x", 1);
    FAIL() << "no error raised";
  } catch (const plat::EWriteError& e) {
    EXPECT_STREQ("Stream write error", e.what());
  }
}

TEST_F(StreamFiles, OpenAndCreateFailuresNameTheFileAndTheReason) {
  const std::string missing = Path("missing.d");
  try {
    plat::TFileStream file(missing, plat::fmOpenRead);
    FAIL() << "no error raised";
  } catch (const plat::EFOpenError& e) {
    EXPECT_EQ("Cannot open file \"" + missing + "\". No such file or directory", e.Message());
  }
  try {
    plat::TMemoryStream stream;
    // Loading reports a missing file with the same error type and text as opening a file stream.
    stream.LoadFromFile(missing);
    FAIL() << "no error raised";
  } catch (const plat::EFOpenError& e) {
    EXPECT_EQ("Cannot open file \"" + missing + "\". No such file or directory", e.Message());
  }
  // The parent directory does not exist, so even fmCreate fails, with EFCreateError in place of
  // EFOpenError.
  const std::string nowhere = Path("no-such-dir/new.d");
  try {
    plat::TFileStream file(nowhere, plat::fmCreate);
    FAIL() << "no error raised";
  } catch (const plat::EFCreateError& e) {
    EXPECT_EQ("Cannot create file \"" + nowhere + "\". No such file or directory", e.Message());
  }
  // A directory is not a file, although the system lets it be opened.
  try {
    // The constructor itself must reject the directory, before any read is tried.
    plat::TFileStream file(dir_.string(), plat::fmOpenRead);
    FAIL() << "no error raised";
  } catch (const plat::EFOpenError& e) {
    EXPECT_EQ("Cannot open file \"" + dir_.string() + "\". Is a directory", e.Message());
  }
}

}  // namespace
