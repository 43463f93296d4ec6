/*
 * Checks how the platform's own settings are gathered from environment variables and "--" words
 * into the global platformOptions. The parser removes the words it takes from the argument list
 * and leaves the rest in order. Since the options and the environment outlive a test, each case
 * starts from Reset.
 */
#include "platform/platform_options.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// Clears the variables as well as the options, or a value from the caller's shell or an earlier
// test would be read by the next parse.
void Reset() {
  platformOptions = PlatformOptions{};
  for (const char* v :
       {"ZANTO_COM1", "ZANTO_COM2", "ZANTO_COM3", "ZANTO_COM4", "ZANTO_LPT1", "ZANTO_DISPLAY"})
    unsetenv(v);
}
}  // namespace

TEST(PlatformWords, TakenOutBeforeTheOptionStrings) {
  Reset();
  std::vector<std::string> args = {
      "b/9600",         "--com2=exec:cat", "--lpt1=|lpr",   "t2/S.DAT", "--drive=d:/tmp",
      "--drive=D:/var", "--drive=E:/srv",  "--display=tty", "--help",   "--version"};
  PlatformWords words;
  std::string message;
  ASSERT_TRUE(TakePlatformWords(args, words, message)) << message;
  EXPECT_EQ(args, (std::vector<std::string>{"b/9600", "t2/S.DAT"}));
  EXPECT_EQ(platformOptions.com[1], "exec:cat");
  EXPECT_EQ(platformOptions.lpt1, "|lpr");
  EXPECT_EQ(platformOptions.display, "tty");
  // Three words make two drives: d: and D: are the same letter, so /var replaces /tmp in the entry
  // stored under the capital.
  ASSERT_EQ(platformOptions.drives.size(), 2u);
  EXPECT_EQ(platformOptions.drives[0],
            (std::pair<char, std::string>{'D', "/var"}));  // the last one wins
  EXPECT_EQ(platformOptions.drives[1], (std::pair<char, std::string>{'E', "/srv"}));
  EXPECT_TRUE(words.help);
  EXPECT_TRUE(words.version);
}

TEST(PlatformWords, EnvironmentFirstThenTheWords) {
  Reset();
  // COM1 is set in both places and the word must win; LPT1 is set only here and must survive.
  setenv("ZANTO_COM1", "tcp:host:23", 1);
  setenv("ZANTO_LPT1", "/tmp/print.txt", 1);
  std::vector<std::string> args = {"--com1=exec:cat"};
  PlatformWords words;
  std::string message;
  ASSERT_TRUE(TakePlatformWords(args, words, message));
  EXPECT_EQ(platformOptions.com[0], "exec:cat");
  EXPECT_EQ(platformOptions.lpt1, "/tmp/print.txt");
  Reset();
}

TEST(PlatformWords, UnknownWordsAndBadValuesAreRefusedWithOneLine) {
  for (const char* word : {"--frobnicate", "--", "--com5=x", "--com1=", "--display=vga",
                           "--drive=9", "--drive=D:", "--drive=DD/tmp", "--lpt2=x"}) {
    Reset();
    std::vector<std::string> args = {word};
    PlatformWords words;
    std::string message;
    EXPECT_FALSE(TakePlatformWords(args, words, message)) << word;
    EXPECT_FALSE(message.empty()) << word;
    EXPECT_EQ(message.find('\n'), std::string::npos) << word;
  }
  Reset();
  // A bad value from the environment is refused just like a bad word, even when there are no
  // arguments at all.
  setenv("ZANTO_DISPLAY", "vga", 1);
  std::vector<std::string> none;
  PlatformWords words;
  std::string message;
  EXPECT_FALSE(TakePlatformWords(none, words, message));
  Reset();
}
