// The manager's prompts ended with ALT-X: the manager ends and what was asked for stays as
// it was.
#include <string>

#include "host_fixture.h"
#include "hostfiles/host_file_manager.h"

namespace {

constexpr uint16_t kAltK = AltLetterKey('K'), kAltM = AltLetterKey('M');

class PromptsTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    Directory("\r\nDirectory DUA0:[USER]\r\n\r\nA.TXT;1\r\n\r\nTotal of 1 file.\r\n\0$ "s);
  }
  static std::function<bool()> Listed() {
    return [] { return Row(2) == "Hakemisto DUA0:[USER]" && !Row(3).empty(); };
  }
  static std::function<bool()> Asking(const std::string& prompt) {
    return [prompt] { return Row(3).rfind(prompt, 0) == 0 || Row(4).rfind(prompt, 0) == 0; };
  }

  // The manager with key opening a prompt that ALT-X then ends.
  void CancelPrompt(uint16_t key, const std::string& prompt) {
    savedState.hostMask = "*.TXT;*";
    savedState.hostCommand = "EDIT";
    RunKeySteps(screen, {{Listed(), {key}}, {Asking(prompt), {kKeyAltX}}});
    ShortStr name("OLD");
    HostFileManager(name, ShortStr(""), 'K');
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(lastKey, kKeyAltX);
  }
};

// The mask and the VAX command are kept in the state file: a cancelled prompt must not
// leave the field's default in their place.
TEST_F(PromptsTest, AltXInTheMaskPromptKeepsTheMask) {
  CancelPrompt(kAltM, "Anna uusi maski ");
  EXPECT_EQ(savedState.hostMask.str(), "*.TXT;*");
}

TEST_F(PromptsTest, AltXInTheCommandPromptKeepsTheCommand) {
  CancelPrompt(kAltK, "Anna uusi VAXin k\x84sky ");
  EXPECT_EQ(savedState.hostCommand.str(), "EDIT");
}

}  // namespace
