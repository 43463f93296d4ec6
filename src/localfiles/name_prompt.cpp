/*
 * Works out a default name, shows the prompt and runs the field editor, whose text replaces the
 * default unless it is empty.
 */
#include "localfiles/name_prompt.h"

#include "core/ui.h"
#include "engine/engine.h"
#include "localfiles/names.h"

void PromptField(const ShortStr& prompt, const ShortStr& initial, const ShortStr& mask,
                 ShortStr& result, uint16_t& key) {
  // Without a mask the initial name itself is the default; NOTES.TXT with mask *.BAK gives
  // NOTES.BAK.
  result = initial;
  if (!mask.empty()) {
    if (initial.empty())
      result.clear();
    else
      BuildNameFromMask(initial, mask, result);
  }
  ShortStr shown = prompt;
  shown.Append(" >");
  WriteTextAt(0, 0, uiAttributes.attrBright, shown, 1);
  // File-name characters; 255 asks for upper case, and a typed blank ends the name.
  CharSet allowed = CharRange('!', '~') | CharRange(0x80, 0xFD);
  allowed.set(255);
  ShortStr edited;
  EditField(edited, result, allowed, key);
  if (!edited.empty()) result = edited;
}
