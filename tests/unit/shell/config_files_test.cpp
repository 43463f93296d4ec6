/*
 * Checks how the attribute table and the keyboard image are found, validated and put to use, and
 * how keyboard source text becomes an image. DefaultImage compiles data/kbd.txt; the tests install
 * the result as KBD.ZNT on the temporary drive or hand damaged copies straight to
 * KeyboardImageValid. Where a file is wanted it must be made before LoadAttributeFile or
 * LoadKeyboardFile runs; the effect is then read from savedState, uiAttributes, keyboardImage, the
 * translated keys or the screen.
 */
#include "shell/config_files.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/key_help.h"
#include "shell/keyboard_source.h"
#include "shell_fixture.h"

namespace {

// A build error is reported with its text but does not stop the caller: googletest's ASSERT macros
// need a void function, so EXPECT is used and the image comes back in whatever state the build
// left it.
std::vector<uint8_t> DefaultImage() {
  std::ifstream in(ZANTO_SOURCE_DIR "/data/kbd.txt", std::ios::binary);
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(BuildKeyboardImage(source, image, error)) << error;
  return image;
}

// Low byte first: bytes 34h 12h read as 1234h. Nothing checks the range, so at + 1 must lie inside
// the vector.
uint16_t Word(const std::vector<uint8_t>& v, size_t at) { return uint16_t(v[at] | v[at + 1] << 8); }
void SetWord(std::vector<uint8_t>& v, size_t at, uint16_t w) {
  v[at] = uint8_t(w);
  v[at + 1] = uint8_t(w >> 8);
}

// Runs statement in a child with stdout in a file; returns what it printed.
std::string StdoutOf(const std::string& file) {
  // Bytes are taken as they are, so an expected text must include its final newline. A file that
  // cannot be opened gives an empty string.
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

class ConfigFilesTest : public ShellTest {};

// The limit lies between 65535 and 65536 bytes. A size of 0 must succeed too and still give at
// least one writable byte.
TEST_F(ConfigFilesTest, AllocAlignedSizes) {
  struct Case {
    uint32_t size;
    bool fails;
  } cases[] = {
      {0, false},     {1, false},     {17, false},   {65519, false},
      {65520, false}, {65535, false}, {65536, true}, {100000, true},
  };
  for (auto c : cases) {
    MemoryBlock b;
    // Starts as the opposite of the expected result, so the check fails if AllocAligned leaves the
    // flag untouched.
    bool failed = !c.fails;
    AllocAligned(b, c.size, failed);
    EXPECT_EQ(failed, c.fails) << c.size;
    if (!failed) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % 16, 0u) << c.size;
      b.data[c.size == 0 ? 0 : c.size - 1] = 1;  // the whole size is there (ASan checks)
    }
  }
  MemoryBlock ring;
  bool failed;
  AllocAligned(ring, 65535, failed);
  ring.data[65535] = 1;  // a 65,535-byte request is the whole 64 KB
}

TEST_F(ConfigFilesTest, AtribInTheCurrentDirectoryWinsOverTheHomeOne) {
  // The file's bytes 0 to 16 land in engine state bytes 1 to 17, so here[16] = 8 turns up in
  // bytes[17]. The home file is loaded while it is the only one, which proves the fallback before
  // the current directory takes over.
  std::vector<uint8_t> home(17, 0x1E), here(20, 0x2F);
  here[16] = 8;
  MakeFile("home/ATRIB.ZNT", home);
  LoadAttributeFile();
  EXPECT_EQ(savedState.engineState.bytes[1], 0x1E);
  EXPECT_EQ(uiAttributes.attrNormal, 0x1E);
  MakeFile("ATRIB.ZNT", here);
  LoadAttributeFile();
  EXPECT_EQ(savedState.engineState.bytes[1], 0x2F);
  EXPECT_EQ(savedState.engineState.bytes[17], 8);
  EXPECT_EQ(savedState.engineState.bytes[18], 0);  // only 17 bytes are taken
  EXPECT_EQ(work.normal_reverse, 8);               // RestoreState made them effective
}

// Ten bytes are fewer than the 17 needed. The table must then stay whole: bytes[1] keeps 07h and
// does not take the file's first 1Eh.
TEST_F(ConfigFilesTest, AMissingOrShortAtribLeavesTheBuiltInTable) {
  LoadAttributeFile();
  EXPECT_EQ(savedState.engineState.bytes[1], 0x07);
  EXPECT_EQ(savedState.engineState.bytes[16], 0xFE);
  MakeFile("ATRIB.ZNT", std::vector<uint8_t>(10, 0x1E));
  LoadAttributeFile();
  EXPECT_EQ(savedState.engineState.bytes[1], 0x07);
  EXPECT_EQ(uiAttributes.attrBright, 0x0F);
}

TEST_F(ConfigFilesTest, TheDefaultKeyboardIsValidAndTranslatesAsADecTerminal) {
  std::vector<uint8_t> image = DefaultImage();
  ASSERT_TRUE(KeyboardImageValid(image.data(), image.size()));
  MakeFile("home/KBD.ZNT", image);
  LoadKeyboardFile();
  ASSERT_EQ(keyboardImage.size, image.size());

  struct Case {
    uint16_t key;
    bool cursorKeys;
    const char* sent;
  } cases[] = {
      {kKeyUp, false, "\x1b[A"},      {kKeyUp, true, "\x1bOA"},     {kKeyLeft, false, "\x1b[D"},
      {kKeyDown, true, "\x1bOB"},     {KeyF(1), false, "\x1bOP"},   {KeyF(4), false, "\x1bOS"},
      {kKeyIns, false, "\x1b[2~"},    {kKeyDel, false, "\x1b[3~"},  {kKeyHome, false, "\x1b[1~"},
      {kKeyEnd, false, "\x1b[4~"},    {kKeyPgUp, false, "\x1b[5~"}, {kKeyPgDn, false, "\x1b[6~"},
      {KeyF(5), false, "\x1b[17~"},   {KeyF(9), false, "\x1b[21~"}, {KeyF(10), false, "\x1b[23~"},
      {kKeyBackspace, false, "\x7f"}, {0x1E61, false, "a"},         {kKeyEnter, false, "\r"},
  };
  for (auto& c : cases) {
    // The host's own sequence selects the cursor key mode, and both branches send one, so a case
    // does not inherit the mode of the case before.
    FeedString(c.cursorKeys ? "\x1b[?1h" : "\x1b[?1l");
    screen.Press(c.key);
    std::string sent;
    // The comma fetches a code before testing it, and code 0 means that nothing is left. Cursor up
    // gives ESC, [ and A in three rounds and ends on the fourth.
    for (uint16_t code; NextInput(code), code != 0;) sent += char(code & 0xFF);
    EXPECT_EQ(sent, c.sent) << std::hex << c.key;
  }
}

TEST_F(ConfigFilesTest, DamagedKeyboardImagesAreRefused) {
  const std::vector<uint8_t> good = DefaultImage();
  // Header words count units of 16 bytes: a word of 2 means byte 32. All three offsets come from
  // the good image, before a case changes its header.
  const size_t codes = 16 * Word(good, 2), offsets = 16 * Word(good, 4), seqs = 16 * Word(good, 6);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"shorter than its header", [](auto& v) { v.resize(5); }},
      {"help page outside", [](auto& v) { SetWord(v, 0, 0x7000); }},
      {"key words outside", [](auto& v) { SetWord(v, 2, 0x7000); }},
      {"offsets before key words", [&](auto& v) { SetWord(v, 4, uint16_t(codes / 16 - 1)); }},
      {"offsets running out", [&](auto& v) { v.resize(offsets + 4); }},
      {"sequences outside", [](auto& v) { SetWord(v, 6, 0x7000); }},
      {"a sequence offset outside", [&](auto& v) { SetWord(v, offsets, 0xFFF0); }},
      {"a sequence never ended",
       [&](auto& v) {
         // The entry at offsets is relative to seqs. Keeping just one word there leaves the
         // sequence without its closing zero.
         v.resize(seqs + Word(v, offsets) + 2);  // the first sequence's first word, no zero
       }},
      {"the key words not ended by zero", [&](auto& v) { SetWord(v, offsets - 2, 0x1234); }},
      {"a help text running out",
       [&](auto& v) {
         // Byte 24 is raised to 255 and the image is cut 100 bytes behind it, so a text that long
         // cannot fit.
         v[16 + 8] = 0xFF;
         v.resize(16 + 9 + 100);
       }},
      {"no end record on the help page",
       [&](auto& v) {
         v.resize(16 + 20);
         SetWord(v, 2, 0);
       }},
  };
  for (auto& c : cases) {
    // A fresh copy for each case keeps one damage from hiding the next.
    std::vector<uint8_t> v = good;
    c.damage(v);
    EXPECT_FALSE(KeyboardImageValid(v.data(), v.size())) << c.what;
  }
  EXPECT_FALSE(KeyboardImageValid(nullptr, 0));
}

// LoadKeyboardFile ends the process, so EXPECT_EXIT runs it in a child, and the redirected stdout
// stays there as well. Both failures leave with exit code 0, so only the printed text tells a
// missing file from a damaged one.
TEST_F(ConfigFilesTest, AMissingOrDamagedKeyboardEndsTheProgramWithItsMessage) {
  std::string out = root + "/stdout.txt";
  EXPECT_EXIT(
      {
        std::freopen(out.c_str(), "w", stdout);
        LoadKeyboardFile();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(StdoutOf(out), "Tiedostoa KBD.ZNT ei ole!\n");

  std::vector<uint8_t> image = DefaultImage();
  // Losing the last 20 bytes is enough for the image to be refused.
  image.resize(image.size() - 20);
  MakeFile("KBD.ZNT", image);
  EXPECT_EXIT(
      {
        std::freopen(out.c_str(), "w", stdout);
        LoadKeyboardFile();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(StdoutOf(out), "Tiedosto KBD.ZNT on vioittunut!\n");
}

TEST_F(ConfigFilesTest, TheHelpPageIsDrawnWithTheSavedAttributes) {
  MakeFile("KBD.ZNT", DefaultImage());
  LoadKeyboardFile();
  // Rendition n has its attribute in bytes[1 + n]. Row 14 therefore turns 1Fh, while row 20, drawn
  // in another rendition, keeps 07h.
  savedState.engineState.bytes[1 + 1] = 0x1F;  // rendition 1 (bold)
  DrawKeyHelpPage();
  EXPECT_EQ(ScreenRow(14), "    N\x84pp\x84imist\x94 (KBD.ZNT):");
  EXPECT_EQ(ScreenAttr(5, 14), 0x1F);
  EXPECT_EQ(ScreenRow(20), "    Askelpalautin  = DEL (7Fh)");
  EXPECT_EQ(ScreenAttr(5, 20), 0x07);
  savedState.engineState.bytes[17] = 8;  // a reversed screen takes the other half
  DrawKeyHelpPage();
  EXPECT_EQ(ScreenAttr(5, 14), 0x78);
}

TEST(KeyboardSource, ErrorsNameTheLine) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"[keys]\nUp ESC\nNope ESC\n", "line 3: \"Nope\" is no key"},
      {"[help]\n1 2 3 \"x\"\n", "line 2: expected COLUMN ROW RENDITION LEAVE \"TEXT\""},
      {"[help]\n1 99 0 0 \"x\"\n", "line 2: a value out of range"},
      {"[keys]\nUp \"abc\n", "line 2: a text without its closing \""},
      {"[keys]\nUp\n", "line 2: a key without a sequence (\"-\" swallows a key)"},
      {"Up ESC\n", "line 1: outside [help] and [keys]"},
      {"[keys]\nUp \"\xe2\x82\xac\"\n", "line 2: a text with characters CP437 lacks"},
  };
  for (auto& c : cases) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(BuildKeyboardImage(c.source, image, error));
    EXPECT_EQ(error, c.error);
  }
  std::vector<uint8_t> image;
  std::string error;
  // The accepted ways to name a key: a character, a plain hexadecimal code, a code after key: and
  // a key name, here with "-" as its sequence.
  ASSERT_TRUE(BuildKeyboardImage("[keys]\nchar:a \"b\"\n0x3B00 key:2D00\nF2 -\n", image, error))
      << error;
  EXPECT_TRUE(KeyboardImageValid(image.data(), image.size()));
}
