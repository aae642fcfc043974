// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Messages.h"

namespace {

// Checks the message functions by installing a seam that records calls, then comparing what
// reached it with what the caller passed. The fixture's recorder is in place before each TEST_F
// body runs; the seam pointer outlives a test, so it has to be reset before the recorder dies. The
// DefaultMessages tests use no fixture: one captures standard error to watch the built-in seam,
// and the other checks the default button rule on a table.
class Recorder : public plat::TMessageSeam {
 public:
  struct Shown {
    plat::TMsgDlgType type;
    std::string text;
    plat::TMsgDlgButtons buttons;
    plat::TMsgDlgBtn default_button;
  };

  plat::TMsgDlgBtn ShowMessage(plat::TMsgDlgType type, const std::string& text,
                               plat::TMsgDlgButtons buttons,
                               plat::TMsgDlgBtn default_button) override {
    shown.push_back({type, text, buttons, default_button});
    return answer;
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }

  // Differs from the mbYes default passed in the first test, so getting mbNo back proves the
  // answer came from the seam and not from the default button.
  plat::TMsgDlgBtn answer = plat::mbNo;
  std::vector<Shown> shown;
  std::vector<std::string> errors;
};

// Installs a recorder for the test and puts the default back afterwards.
class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetMessages(&recorder_); }
  void TearDown() override { plat::SetMessages(nullptr); }
  Recorder recorder_;
};

TEST_F(MessagesTest, MessageDlgReachesTheInstalledSeamAndReturnsItsAnswer) {
  EXPECT_EQ(&recorder_, &plat::Messages());
  const plat::TMsgDlgBtn chosen =
      plat::MessageDlg("\xD1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC?", plat::TMsgDlgType::Confirmation,
                       plat::mbYes | plat::mbNo, plat::mbYes);
  EXPECT_EQ(plat::mbNo, chosen);
  ASSERT_EQ(1u, recorder_.shown.size());
  EXPECT_EQ(plat::TMsgDlgType::Confirmation, recorder_.shown[0].type);
  // The seam receives the caller's bytes unchanged; conversion to UTF-8 is the built-in seam's
  // work.
  EXPECT_EQ("\xD1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC?", recorder_.shown[0].text);
  EXPECT_EQ(plat::mbYes | plat::mbNo, recorder_.shown[0].buttons);
  EXPECT_EQ(plat::mbYes, recorder_.shown[0].default_button);
}

TEST_F(MessagesTest, ShowExceptionShowsEveryErrorButTheSilentAbort) {
  plat::ShowException(plat::EAbort());
  EXPECT_TRUE(recorder_.errors.empty());
  plat::ShowException(plat::EDatabaseError("Table1: Record not found"));
  plat::ShowException(std::runtime_error("plain failure"));
  EXPECT_EQ((std::vector<std::string>{"Table1: Record not found", "plain failure"}),
            recorder_.errors);
}

TEST_F(MessagesTest, SetMessagesReturnsThePreviousSeamAndNullRestoresTheDefault) {
  Recorder second;
  EXPECT_EQ(&recorder_, plat::SetMessages(&second));
  plat::ShowException(plat::EInvalidOp());
  // A default-constructed EInvalidOp carries its own text.
  EXPECT_EQ(std::vector<std::string>{"Invalid floating point operation"}, second.errors);
  EXPECT_TRUE(recorder_.errors.empty());
  // Also uninstalls the local recorder before it goes out of scope.
  EXPECT_EQ(&second, plat::SetMessages(nullptr));
  EXPECT_NE(&second, &plat::Messages());
  EXPECT_NE(&recorder_, &plat::Messages());
}

TEST(DefaultMessages, WriteUtf8ToStandardErrorAndAnswerTheDefaultButton) {
  plat::SetMessages(nullptr);
  testing::internal::CaptureStderr();
  const plat::TMsgDlgBtn answer =
      plat::MessageDlg("\xEA\xE3.", plat::TMsgDlgType::Warning,
                       plat::mbYes | plat::mbNo | plat::mbCancel, plat::mbCancel);
  plat::ShowException(plat::EZeroDivide());
  // Adds no line: the expected output below holds just the dialog text and the division error.
  plat::ShowException(plat::EAbort());
  EXPECT_EQ("кг.\nFloating point division by zero\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(plat::mbCancel, answer);
}

TEST(DefaultMessages, DefaultButtonIsAlwaysOneOfTheButtonsShown) {
  struct Case {
    plat::TMsgDlgButtons buttons;
    plat::TMsgDlgBtn default_button;
    plat::TMsgDlgBtn expected;
  };
  // A requested button is kept if it is in the set; otherwise the result is a button from the set,
  // so Yes and No with OK requested give Yes. An empty set returns the request itself.
  const Case cases[] = {
      {plat::mbOK, plat::mbOK, plat::mbOK},
      {plat::mbYes | plat::mbNo, plat::mbNo, plat::mbNo},
      {plat::mbYes | plat::mbNo, plat::mbOK, plat::mbYes},
      {plat::mbOK | plat::mbCancel, plat::mbIgnore, plat::mbOK},
      {plat::mbAbort | plat::mbRetry | plat::mbIgnore, plat::mbOK, plat::mbAbort},
      {0, plat::mbOK, plat::mbOK},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, plat::DefaultButton(c.buttons, c.default_button)) << c.buttons;
}

}  // namespace
