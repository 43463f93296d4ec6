#include "core/help_screens.h"

#include "core/ui.h"
#include "engine/engine.h"

void DrawHelpPage(std::span<const HelpLine> page, bool leaveCursorAtEnd) {
  for (size_t i = 0; i < page.size(); ++i) {
    const bool last = i + 1 == page.size();
    const bool bright = i == 0 || last;
    WriteTextAt(page[i].x, page[i].y, bright ? uiAttributes.attrBright : uiAttributes.attrNormal,
                page[i].text, leaveCursorAtEnd && last ? 1 : 0);
  }
}
