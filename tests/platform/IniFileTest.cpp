// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/IniFile.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// Checks the ini classes against real files in a scratch directory: bytes go to disk, an object is
// opened on the same path, and both its answers and the resulting file bytes are compared. The
// TIniFile tests expect each accepted write to be on disk as soon as the call returns, while the
// TMemIniFile test expects changes to stay in memory until UpdateFile. The test framework builds a
// fresh fixture for every test, so each starts with no settings file until Put or a write makes
// one.
class IniFileTest : public ::testing::Test {
 protected:
  void Put(const std::string& bytes) const { testsupport::WriteFileBytes(path_, bytes); }
  std::string Get() const { return testsupport::ReadFileBytes(path_); }

  // Declared before dir_ and path_ because both are initialised from it; members are built in
  // declaration order.
  testsupport::TScratchDir scratch_;
  fs::path dir_{scratch_.Path()};
  std::string path_{scratch_.File("vorn.ini")};
};

TEST_F(IniFileTest, SettingsAreStoredAsTheBytesGiven) {
  plat::TIniFile ini(path_);
  std::string message;
  ASSERT_TRUE(ini.WriteString("USES", "Ed1", "\xEA\xE3.", message)) << message;
  ASSERT_TRUE(ini.WriteString("USES", "Ed2", "\xF2\xED.", message)) << message;
  ASSERT_TRUE(ini.WriteInteger("COLOR", "Fon", 16777215, message)) << message;
  // \x2E is the same full stop that was written as "." above. The blank line before [COLOR] comes
  // from the write that added the second section.
  EXPECT_EQ("[USES]\nEd1=\xEA\xE3\x2E\nEd2=\xF2\xED\x2E\n\n[COLOR]\nFon=16777215\n", Get());
  // The default is the other key's value, so a lookup that failed, or found the wrong key, could
  // not pass.
  EXPECT_EQ("\xEA\xE3.", ini.ReadString("USES", "Ed1", "\xF2\xED."));
  EXPECT_EQ("\xF2\xED.", ini.ReadString("USES", "Ed2", "\xEA\xE3."));
  EXPECT_EQ(16777215, ini.ReadInteger("COLOR", "Fon", 0));
}

TEST_F(IniFileTest, WritingOneKeyKeepsEverythingElse) {
  Put("; settings\r\n"
      "[Uses]\r\n"
      "ED1 = \xF2\xED.\r\n"
      "Ed2=\xF2\xED.\r\n"
      "\r\n"
      "[Other]\r\n"
      "Name=value=with=equals\r\n"
      "just a line\r\n");
  plat::TIniFile ini(path_);
  std::string message;
  // Matched without regard to case; the file keeps its own spelling and line ends.
  ASSERT_TRUE(ini.WriteString("USES", "ed1", "\xEA\xE3.", message)) << message;
  // A new key goes after the last key of its section and before the blank line that closes it, so
  // Extra lands under Ed2 and not under [Other].
  ASSERT_TRUE(ini.WriteString("uses", "Extra", "1", message)) << message;
  // No [COLOR] exists yet, so it is appended after a blank line, using the CR LF ends already in
  // the file.
  ASSERT_TRUE(ini.WriteInteger("COLOR", "Fon", 255, message)) << message;
  // The rewritten line loses the spaces round its equals sign ("ED1 = " becomes "ED1="), while
  // lines that were not written stay byte for byte, even the one that is no key at all.
  EXPECT_EQ(
      "; settings\r\n"
      "[Uses]\r\n"
      "ED1=\xEA\xE3.\r\n"
      "Ed2=\xF2\xED.\r\n"
      "Extra=1\r\n"
      "\r\n"
      "[Other]\r\n"
      "Name=value=with=equals\r\n"
      "just a line\r\n"
      "\r\n"
      "[COLOR]\r\n"
      "Fon=255\r\n",
      Get());
  // Only the first equals sign divides name from value; later ones belong to the value.
  EXPECT_EQ("value=with=equals", ini.ReadString("other", "NAME", ""));
  EXPECT_EQ((std::vector<std::string>{"ED1", "Ed2", "Extra"}), ini.ReadSection("USES"));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(dir_), {})) << "a temporary file was left";
}

TEST_F(IniFileTest, LookupIgnoresCaseOfCyrillicNamesAndStraySections) {
  Put("Fon=1\n"
      "[\xF6\xE2\xE5\xF2]\n"  // цвет
      "\xF4\xEE\xED=\xC1\xE5\xEB\xFB\xE9\n"
      "[empty]\n");
  plat::TIniFile ini(path_);
  // The capitals differ from the stored bytes by 0x20 each, such as D6 for F6, so folding only A
  // to Z would miss both names.
  EXPECT_EQ("\xC1\xE5\xEB\xFB\xE9", ini.ReadString("\xD6\xC2\xC5\xD2", "\xD4\xCE\xCD", "-"));
  EXPECT_EQ(7, ini.ReadInteger("COLOR", "Fon", 7)) << "a key before any section belongs to none";
  EXPECT_EQ("-", ini.ReadString("empty", "Fon", "-"));
  // A header without keys still makes a section, although its key list is empty.
  EXPECT_TRUE(ini.SectionExists("EMPTY"));
  EXPECT_FALSE(ini.SectionExists("USES"));
  EXPECT_TRUE(ini.ReadSection("empty").empty());
}

TEST_F(IniFileTest, MissingFileGivesDefaults) {
  plat::TIniFile ini(path_);
  EXPECT_EQ("\xF2\xED.", ini.ReadString("USES", "Ed1", "\xF2\xED."));
  EXPECT_EQ(16777215, ini.ReadInteger("COLOR", "Fon", 16777215));
  EXPECT_TRUE(ini.ReadBool("X", "Y", true));
  EXPECT_FALSE(ini.SectionExists("USES"));
  EXPECT_TRUE(ini.ReadSection("USES").empty());
  // Reading must not create the file as a side effect.
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, ReadIntegerTakesDecimalAndHexAndDefaultsOtherwise) {
  struct Case {
    const char* text;
    int expected;
  };
  // No valid case yields -77, so seeing it means the text was refused and the default returned.
  const int d = -77;
  // Decimal text must fit a signed int, but hex is taken as a 32-bit pattern: 0xFFFFFFFF gives -1,
  // while 0x100000000 needs a 33rd bit and gives the default. Blanks round the number are allowed,
  // blanks inside it are not.
  const Case cases[] = {
      {"16777215", 16777215},
      {"  42 ", 42},
      {"+7", 7},
      {"-5", -5},
      {"-2147483648", INT_MIN},
      {"2147483647", INT_MAX},
      {"0xFF", 255},
      {"0X00ff00FF", 0x00FF00FF},
      {"0xFFFFFFFF", -1},
      {"0x", d},
      {"0x100000000", d},
      {"0xG1", d},
      {"-0x10", d},
      {"$FF", d},
      {"2147483648", d},
      {"-2147483649", d},
      {"99999999999999999999", d},
      {"12a", d},
      {"1.5", d},
      {"1 2", d},
      {"-", d},
      {"", d},
  };
  std::string content = "[COLOR]\n";
  // Each case gets a key from its index, so one file serves them all; K8 holds 0xFFFFFFFF.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    content += "K" + std::to_string(i) + "=" + cases[i].text + "\n";
  Put(content);
  plat::TIniFile ini(path_);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].expected, ini.ReadInteger("COLOR", "K" + std::to_string(i), d))
        << "\"" << cases[i].text << "\"";
}

TEST_F(IniFileTest, BooleansRoundTripAsDigits) {
  plat::TIniFile ini(path_);
  std::string message;
  ASSERT_TRUE(ini.WriteBool("S", "On", true, message));
  ASSERT_TRUE(ini.WriteBool("S", "Off", false, message));
  EXPECT_EQ("[S]\nOn=1\nOff=0\n", Get());
  // Each default is the opposite of the stored value, so falling back to it would fail the test.
  EXPECT_TRUE(ini.ReadBool("S", "On", false));
  EXPECT_FALSE(ini.ReadBool("S", "Off", true));
}

TEST_F(IniFileTest, WritesThatWouldNotReadBackAreRefused) {
  Put("[USES]\nEd1=x\n");
  plat::TIniFile ini(path_);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    const char* message;
  };
  // Each entry would be read back as something else: the line feed would start a second key, "E=d"
  // would split into key E with value "d=a", and a leading semicolon would make a comment.
  const Case cases[] = {
      {"USES", "Ed1", "a\nEd2=b", "Invalid value for key \"Ed1\""},
      {"USES", "Ed1", "a\r", "Invalid value for key \"Ed1\""},
      {"US]ES", "Ed1", "a", "Invalid section name \"US]ES\""},
      {" ", "Ed1", "a", "Invalid section name \" \""},
      {"USES", "E=d", "a", "Invalid key name \"E=d\""},
      {"USES", "", "a", "Invalid key name \"\""},
      {"USES", ";Ed", "a", "Invalid key name \";Ed\""},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so text left by an earlier refusal cannot satisfy the check.
    std::string message;
    EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value, message)) << c.message;
    EXPECT_EQ(c.message, message);
  }
  EXPECT_EQ("[USES]\nEd1=x\n", Get());
}

TEST_F(IniFileTest, FailureToReadOrWriteLeavesThingsAsTheyWere) {
  // An existing file that cannot be read is not replaced by one key alone.
  fs::create_directory(path_);
  plat::TIniFile unreadable(path_);
  std::string message;
  EXPECT_FALSE(unreadable.WriteString("USES", "Ed1", "x", message));
  EXPECT_EQ("Unable to write to " + path_, message);
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_EQ("d", unreadable.ReadString("USES", "Ed1", "d"));

  // A missing file could be created, but here its parent directory is missing too, so the write
  // has to fail.
  const std::string nowhere = (dir_ / "no-dir" / "vorn.ini").string();
  plat::TIniFile unwritable(nowhere);
  EXPECT_FALSE(unwritable.WriteInteger("COLOR", "Fon", 1, message));
  EXPECT_EQ("Unable to write to " + nowhere, message);
}

// The settings file read once and written once, whole, the way the
// program uses it at start and at close.
TEST_F(IniFileTest, AFileReadOnceIsWrittenBackWholeOrNotAtAll) {
  Put("; kept\r\n[USES]\r\nEd1=\xF2\xED.\r\n[OTHER]\r\nKey=1\r\n");
  plat::TMemIniFile ini(path_);
  // Later changes to the file are not read: the reading was at the start.
  Put("[USES]\nEd1=changed\n");
  EXPECT_EQ("\xF2\xED.", ini.ReadString("uses", "ED1", "d"));
  EXPECT_EQ(1, ini.ReadInteger("Other", "key", 0));
  EXPECT_TRUE(ini.ReadBool("OTHER", "Key", false));

  std::string message;
  ASSERT_TRUE(ini.WriteString("USES", "Ed1", "\xEA\xE3.", message)) << message;
  ASSERT_TRUE(ini.WriteString("USES", "Ed2", "\xF2\xED.", message)) << message;
  ASSERT_TRUE(ini.WriteInteger("COLOR", "Fon", 255, message)) << message;
  // A bad name is refused at the call, not at the update, and the three changes accepted before it
  // stay pending.
  EXPECT_FALSE(ini.WriteString("USES", "a=b", "x", message));
  EXPECT_EQ("Invalid key name \"a=b\"", message);
  // Nothing is written before the update, and then all of it at once.
  EXPECT_EQ("[USES]\nEd1=changed\n", Get());
  // Reads see pending changes even though the disk still holds other text.
  EXPECT_EQ("\xEA\xE3.", ini.ReadString("USES", "Ed1", "d"));
  ASSERT_TRUE(ini.UpdateFile(message)) << message;
  // The result is built from the text read at the start, so its comment, [OTHER] and CR LF ends
  // return and the "changed" line put on disk meanwhile is overwritten. Ed2 follows Ed1 directly,
  // as no blank line closed that section.
  EXPECT_EQ("; kept\r\n[USES]\r\nEd1=\xEA\xE3.\r\nEd2=\xF2\xED.\r\n[OTHER]\r\nKey=1\r\n\r\n"
            "[COLOR]\r\nFon=255\r\n",
            Get());
  EXPECT_EQ(1u, static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})));

  // A file that cannot be read at the start is never replaced.
  fs::remove(path_);
  // The regular file had to be removed first, since a directory cannot be made over it.
  fs::create_directory(path_);
  plat::TMemIniFile unreadable(path_);
  EXPECT_EQ("d", unreadable.ReadString("USES", "Ed1", "d"));
  // This succeeds because it changes memory only; the failed reading shows up at UpdateFile.
  ASSERT_TRUE(unreadable.WriteString("USES", "Ed1", "x", message));
  EXPECT_FALSE(unreadable.UpdateFile(message));
  EXPECT_EQ("Unable to write to " + path_, message);
  EXPECT_TRUE(fs::is_directory(path_));

  // A missing file is an empty one, made at the update; without a write
  // the update writes nothing.
  const std::string fresh = scratch_.File("fresh.ini");
  // Nothing was written to this object, so its update reports success and leaves no empty file
  // behind.
  plat::TMemIniFile unchanged(fresh);
  EXPECT_TRUE(unchanged.UpdateFile(message));
  EXPECT_FALSE(fs::exists(fresh));
  plat::TMemIniFile created(fresh);
  ASSERT_TRUE(created.WriteBool("A", "B", true, message));
  ASSERT_TRUE(created.UpdateFile(message)) << message;
  EXPECT_EQ("[A]\nB=1\n", testsupport::ReadFileBytes(fresh));
}

}  // namespace
