#include "kermit/host_kermit.h"

#include "core/host_text.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "kermit/transfer.h"
#include "localfiles/name_list.h"
#include "platform/keys.h"
#include "platform/platform_options.h"
#include "serial/serial.h"

const char* HostParityWord(uint8_t parity) {
  switch (parity) {
    case 'E': return "EVEN";
    case 'O': return "ODD";
    case 'S': return "SPACE";
    case 'M': return "MARK";
    default: return "NONE";
  }
}

namespace {
// A quiet line after the server's greeting, and the most its greeting may take.
constexpr int kGreetingQuietMs = 200;
constexpr int kLongestGreetingMs = 5000;
}  // namespace

void StartHostKermit(const ShortStr& fileType, KermitStatus& status) {
  transferState.fileOpen = false;
  transferState.text = fileType == kFileTypeAscii;
  // The mode of the command line (--kermit=) or of ZANTO_KERMIT; fast without either.
  kermitFast = platformOptions.kermit != "classic";
  transferState.counts.toTransfer = int16_t(NameListInUse() ? NameListUsed() : 1);
  transferState.counts.transferred = 0;
  transferState.counts.failed = 0;
  const char* parityWord = HostParityWord(savedState.parity);
  status = KermitStatus::kNotStarted;
  KermitInitParams();
  ResetRendition();
  SerialFlushInput();
  ClearScreen();
  if (savedState.hostType == kHostVax) {
    SerialSendByte(0x19);  // CTRL-Y: whatever runs at the host stops
    KermitPause(1000);
    WriteTextAt(1, 25, uiAttributes.attrBright,
                ShortStr("   K\x84ynnistet\x84\x84n VAXin KERMIT   (keskeytys = ALT-X)  "), 0);
    ShortStr parityCommand("SET PARITY ");
    parityCommand.Append(parityWord);
    ShortStr typeCommand("SET FILE TYPE ");
    typeCommand.Append(fileType.view());
    const ShortStr prompt(">");
    const struct {
      ShortStr command;
      ShortStr awaited;
    } steps[] = {
        {ShortStr("KERMIT"), prompt},
        {parityCommand, prompt},
        {typeCommand, prompt},
        {ShortStr("SET FILE NAMING UNTRANSLATED"), prompt},
        {ShortStr("SERVER"), ShortStr(".\r")},
    };
    for (const auto& step : steps) {
      ShortStr line = step.command;
      line.Append('\r');
      bool promptSeen = false;
      SendAndWait(line, step.awaited, lastKey, '>', promptSeen, 0);
      if (lastKey == kKeyAltX) return;
    }
    // The server's greeting may go on after the line awaited; on a slow line the rest
    // would reach the first packet's receive as text. It is read to its end first.
    if (!ReadLineUntilQuiet(kGreetingQuietMs, kLongestGreetingMs)) {
      lastKey = kKeyAltX;
      return;
    }
    status = KermitStatus::kOk;
  } else if (savedState.hostType == kHostOther) {
    WriteTextAt(1, 25, uiAttributes.attrBright, ShortStr("        KERMIT SERVER ???"), 0);
    status = KermitStatus::kOk;
  } else {
    status = KermitStatus::kOk;
  }
}
