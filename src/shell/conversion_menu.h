// The main menu's "M": the conversion pair chosen among the built-in ones, or the own pair
// edited.
#pragma once

void ConversionMenu();
