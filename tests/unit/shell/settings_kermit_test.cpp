// The settings menu's Kermit row: F switches the run between the fast and the classic
// Kermit, which the next transfer command takes.
#include <gtest/gtest.h>

#include "kermit/packet.h"
#include "platform/keys.h"
#include "shell/settings_menu.h"
#include "shell_fixture.h"

namespace {

class SettingsKermitTest : public ShellTest {};

TEST_F(SettingsKermitTest, FSwitchesBetweenFastAndClassic) {
  platformOptions.kermit.clear();
  Keys({'f', '0'});
  SettingsMenu();
  EXPECT_EQ(platformOptions.kermit, "classic");
  Keys({kKeyAltX});
  SettingsMenu();
  EXPECT_EQ(ScreenRow(21), "    F = Kermit                 (klassinen)");
  Keys({'F', kKeyAltX});
  SettingsMenu();
  EXPECT_EQ(platformOptions.kermit, "fast");
  EXPECT_EQ(ScreenRow(21), "    F = Kermit                 (nopea)");
  platformOptions.kermit.clear();
}

}  // namespace
