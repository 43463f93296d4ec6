// The line and terminal settings menu (main-menu key "2"). The caller restores the engine
// state before it and saves it after it.
#pragma once
#include <cstdint>

#include "common/pstr.h"

// "keskeytyskielto + hidas rullaus)" and the others: the text of an update style.
ShortStr UpdateStyleText(uint16_t scrollMode);
void SettingsMenu();
