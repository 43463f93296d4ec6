// What a LINE may say, and the start-up's check of all four ports.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/platform_options.h"
#include "serial/port/line.h"
#include "serial/serial.h"

namespace {

// Runs one spec and one message through every row, so a row also shows that nothing stale is left
// from the row before. A refused row checks only the message; its kind and parts are never
// compared.
TEST(LineSpec, KindsAndTheirParts) {
  struct Case {
    const char* text;
    bool ok;
    LineKind kind;
    const char* a;  // path, host or command
    const char* port;
  } cases[] = {
      {"/dev/ttyUSB0", true, LineKind::Device, "/dev/ttyUSB0", ""},
      {"./ttyA", true, LineKind::Device, "./ttyA", ""},
      {"tcp:vax.example:2323", true, LineKind::Tcp, "vax.example", "2323"},
      {"tcp:[::1]:23", true, LineKind::Tcp, "::1", "23"},
      {"telnet:vax", true, LineKind::Telnet, "vax", "23"},
      {"telnet:vax:telnet", true, LineKind::Telnet, "vax", "telnet"},
      {"exec:ssh -t vax", true, LineKind::Exec, "ssh -t vax", ""},
      {"tcp:vax", false, LineKind::Tcp, "", ""},
      {"tcp::23", false, LineKind::Tcp, "", ""},
      {"tcp:vax:0", false, LineKind::Tcp, "", ""},
      {"tcp:vax:70000", false, LineKind::Tcp, "", ""},
      {"tcp:a:b:23", false, LineKind::Tcp, "", ""},
      {"telnet:[::1", false, LineKind::Telnet, "", ""},
      {"ttyS0", false, LineKind::Device, "", ""},
      {"serial:/dev/ttyS0", false, LineKind::Device, "", ""},
  };
  LineSpec spec;
  std::string message;
  // Kept out of the table because this refusal has its own wording, without the "odotettiin" that
  // the refused rows look for.
  EXPECT_FALSE(ParseLineSpec("exec:  ", spec, message));
  EXPECT_EQ(message, "exec: vaatii komennon");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    message.clear();
    ASSERT_EQ(ParseLineSpec(c.text, spec, message), c.ok) << message;
    if (!c.ok) {
      EXPECT_NE(message.find("odotettiin"), std::string::npos);
      continue;
    }
    EXPECT_EQ(spec.kind, c.kind);
    std::string a = c.kind == LineKind::Device ? spec.path
                    : c.kind == LineKind::Exec ? spec.command
                                               : spec.host;
    EXPECT_EQ(a, c.a);
    // Compared for every accepted kind: the exec row follows one that set "telnet", so parsing has
    // to reset the port.
    EXPECT_EQ(spec.port, c.port);
  }
}

TEST(LineSpec, OptionBeforeEnvironmentBeforeDefault) {
  // The options are global to the process, and one left by another test would win over the
  // variable set below.
  for (std::string& com : platformOptions.com) com.clear();
  setenv("ZANTO_COM2", "tcp:h:1", 1);
  EXPECT_EQ(SerialLineSpec(2), "tcp:h:1");
  // Index 1 is COM2: the array counts from 0, the ports from 1.
  platformOptions.com[1] = "exec:cat";
  EXPECT_EQ(SerialLineSpec(2), "exec:cat");
  unsetenv("ZANTO_COM2");
  platformOptions.com[1] = "";
  EXPECT_EQ(SerialLineSpec(2), "/dev/ttyS1");
  EXPECT_EQ(SerialLineSpec(0), "/dev/ttyS0");  // ports clamp to 1..4
  // Compared with port 4 instead of a fixed path, so a ZANTO_COM4 in the environment does not
  // matter.
  EXPECT_EQ(SerialLineSpec(7), SerialLineSpec(4));
}

TEST(LineSpec, StartUpCheckNamesTheBadWord) {
  for (std::string& com : platformOptions.com) com.clear();
  std::string message;
  EXPECT_TRUE(CheckLineSpecs(message));
  platformOptions.com[2] = "tcp:vax";
  EXPECT_FALSE(CheckLineSpecs(message));
  EXPECT_EQ(message, "--com3=tcp:vax: odotettiin tcp:KONE:PORTTI");
  // Cleared first, so that the next refusal can only come from COM4.
  platformOptions.com[2] = "";
  setenv("ZANTO_COM4", "ttyS9", 1);
  EXPECT_FALSE(CheckLineSpecs(message));
  // rfind from position 0 matches at the start only, which leaves the end of the message open.
  EXPECT_EQ(message.rfind("ZANTO_COM4=ttyS9: odotettiin laitepolku", 0), 0u) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos);
  // The environment outlives the test, and a bad value would fail later checks in this process.
  unsetenv("ZANTO_COM4");
}

}  // namespace
