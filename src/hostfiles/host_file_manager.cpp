/*
 * Lets the user pick or type a file name on the host, and converts path masks for it. AskHostName
 * chooses between typing, a name file and HostFileManager, which alternates between running
 * hostManager.pendingCommand on the host and letting RunKeys dispatch keys through kKeyActions.
 * The global lastKey ties the steps together: each leaves its ending key there, and callers test
 * it for ALT-X, RETURN or ALT-Q before they use the name.
 */
#include "hostfiles/host_file_manager.h"

#include "core/help_screens.h"
#include "core/host_text.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "hostfiles/host_dialogue.h"
#include "hostfiles/host_file_ops.h"
#include "hostfiles/host_listing.h"
#include "kermit/transfer.h"
#include "localfiles/file_list_screen.h"
#include "localfiles/name_list.h"
#include "localfiles/names.h"
#include "platform/keys.h"

namespace {

constexpr uint8_t kVaxHost = 0;
constexpr uint16_t kPickedFromList = 0;
constexpr uint16_t kTypedFirst = 1;
constexpr uint16_t kNameFile = 2;

// A run that returns HostStep::kList makes RunKeys list the directory again; after any other
// result RunKeys just looks at lastKey again, so run must leave there the key to be handled next.
struct KeyAction {
  uint16_t key;
  HostStep (*run)();
};

HostStep Move() {
  MoveHostCursor(lastKey);
  return HostStep::kDispatch;
}

// lastKey is cleared so that RunKeys does not take the same page key a second time.
HostStep TurnPage() {
  TurnHostPage(lastKey == kKeyPgDn ? 1 : -1);
  lastKey = 0;
  return HostStep::kDispatch;
}

// The text is in CP437 bytes (\x84 and \x94 are a and o with dots). A hex escape swallows every
// hex digit after it, so a letter a to f or a digit must not follow one directly. The
// static_assert below ties the ALT letters here to kKeyActions: a new ALT key needs an entry in
// both.
constexpr HelpLine kHostFileHelp[] = {
    {1, 4, "Toiminnot: "},
    {4, 6, "RETURN = valitse tiedoto(t) / vaihda hakemisto"},
    {4, 8, " ALT-A = valitse kaikki tiedostot"},
    {4, 9, " ALT-C = kopioi tiedostoja"},
    {4, 10, " ALT-D = tuhoa tiedosto(t) tai tyhj\x84 alihakemisto"},
    {4, 11, " ALT-H = t\x84m\x84 teksti uudestaan"},
    {4, 12, " ALT-I = poista valinnat"},
    {4, 13, " ALT-K = vaihda VAX-k\x84sky"},
    {4, 14, " ALT-M = vaihda maski"},
    {4, 15, " ALT-R = vaihda tiedoston nimi"},
    {4, 16, " ALT-S = kokolaskuri rivi p\x84\x84lle/pois"},
    {4, 17, " ALT-T = tulosta ASCII-tiedosto n\x84ytt\x94\x94n"},
    {4, 18, " ALT-U = luo uusi alihakemisto"},
    {4, 19, " ALT-V = valitse tiedosto joukkoon"},
    {4, 20, " ALT-X = p\x84\x84valintaan"},
    {4, 21, " ALT-Y = tuhoa ylim\x84\x84r\x84iset versiot"},
    {1, 23, "Jatka valitsemalla tai paina jotain muuta n\x84pp\x84int\x84 "},
};

// What each key of the manager runs; RETURN and ALT-X end it (HostFileManager).
constexpr KeyAction kKeyActions[] = {
    {kKeyHome, Move},
    {kKeyUp, Move},
    {kKeyLeft, Move},
    {kKeyRight, Move},
    {kKeyEnd, Move},
    {kKeyDown, Move},
    {kRedrawKey, Move},
    {kKeyPgDn, TurnPage},
    {kKeyPgUp, TurnPage},
    {AltLetterKey('A'), MarkAllFiles},
    {AltLetterKey('C'), CopyHostFiles},
    {AltLetterKey('D'), DeleteHostFiles},
    {AltLetterKey('H'), ShowHostHelp},
    {AltLetterKey('I'), RemoveAllMarks},
    {AltLetterKey('K'), EditHostCommand},
    {AltLetterKey('M'), ChangeHostMask},
    {AltLetterKey('R'), RenameHostFile},
    {AltLetterKey('S'), SwitchDetails},
    {AltLetterKey('T'), TypeHostFile},
    {AltLetterKey('U'), CreateHostDirectory},
    {AltLetterKey('V'), ToggleHostMark},
    {AltLetterKey('Y'), PurgeHostFiles},
};

// ALT-X, on the page as well, ends the manager.
static_assert(AltLettersOnPage(kHostFileHelp) ==
              (AltLettersOfTable(kKeyActions) | AltLetterBit('X')));

const KeyAction* Action(uint16_t key) {
  for (const KeyAction& a : kKeyActions)
    if (a.key == key) return &a;
  return nullptr;
}

// Keys until RETURN or ALT-X; an operation that changed the directory lists it again.
void RunKeys() {
  bool list = true;
  for (;;) {
    if (list) {
      ClearPresentFlags();
      ListHostDirectory();
      list = false;
    }
    // Tested after the listing as well as after each action, so an ALT-X left in lastKey by either
    // ends the loop before anything more is run.
    if (lastKey == kKeyAltX || lastKey == kKeyEnter) return;
    const KeyAction* action = Action(lastKey);
    if (!action) {
      // A key without an entry is dropped by waiting for the next one; the directory is not listed
      // again.
      WaitKey(lastKey);
      continue;
    }
    list = action->run() == HostStep::kList;
  }
}

}  // namespace

void DrawHostFileHelp() { DrawHelpPage(kHostFileHelp, true); }

void PromptHostLine(uint16_t row, const ShortStr& prompt, ShortStr& answer,
                    const ShortStr& defaultText) {
  // Lower-case letters and blanks are not in the set.
  static const CharSet allowed =
      CharsOf("$*.:;<>?[\\]_\xFF") | CharRange('0', '9') | CharRange('A', 'Z');
  ClearToEol(1, row);
  WriteTextAt(1, row, uiAttributes.attrBright, prompt, 1);
  // Copied first, because a caller may pass the same string as answer and defaultText, and
  // EditField writes to answer.
  const ShortStr initial = defaultText;
  uint16_t key = 0;
  EditField(answer, initial, allowed, key);
  lastKey = key;
}

void TypeHostName(ShortStr& name, const ShortStr& hint, const ShortStr& prompt) {
  ClearNameList();
  ClearScreen();
  WriteTextAt(1, 2, uiAttributes.attrNormal, hint, 0);
  ShortStr question = prompt;
  question.Append(" >");
  WriteTextAt(1, 3, uiAttributes.attrBright, question, 1);
  CharSet any;
  any.set();
  // The old name is offered for editing, from a copy since EditField writes into name itself.
  const ShortStr initial = name;
  uint16_t key = 0;
  EditField(name, initial, any, key);
  lastKey = key;
  transferState.useRequestedName = false;
}

void HostFileManager(ShortStr& name, const ShortStr& prompt, char caller) {
  HostManagerState& m = hostManager;
  m.prompt = prompt;
  m.fromMainMenu = caller == 'K';
  m.currentName.clear();
  m.currentIsFile = true;
  m.page = 0;
  selectAllPending = false;
  // The first command is a lone CTRL-Y (19h). The same value serves after the loop as the sign
  // that no other command has been prepared.
  m.pendingCommand = ShortStr(std::string_view("\x19", 1));
  for (;;) {
    RunHostCommand(m.pendingCommand);
    if (lastKey != kKeyAltX) RunKeys();
    // RETURN on a directory runs the SET DEFAULT that the cursor prepared.
    if (m.currentIsFile || lastKey == kKeyAltX) break;
  }
  // InterruptHost may itself end with ALT-X in lastKey, so the test that clears name has to come
  // after it.
  if (!(m.pendingCommand == std::string_view("\x19", 1))) InterruptHost();
  if (lastKey == kKeyAltX) {
    name.clear();
  } else {
    CompactNameList();
    name = m.currentName;
  }
  transferState.useRequestedName = true;
}

// ALT-Q repeats the question. After kTypedFirst the mode has become kPickedFromList, so ALT-Q at
// the typed prompt leads to the manager on a VAX host, and to a prompt without the hint on others.
// Any unknown mode is treated as kPickedFromList.
void AskHostName(ShortStr& name, const ShortStr& prompt, char caller, uint8_t hostType,
                 uint16_t mode) {
  do {
    switch (mode) {
      case kTypedFirst:
        TypeHostName(name, ShortStr("Valitse n\x84yt\x94lt\x84 = ALT-Q"), prompt);
        mode = kPickedFromList;
        break;
      case kNameFile: FileListScreen(name, prompt, kListNameFile); break;
      default:
        if (hostType == kVaxHost)
          HostFileManager(name, prompt, caller);
        else
          TypeHostName(name, ShortStr(), prompt);
        break;
    }
  } while (lastKey == kKeyAltQ);
}

bool MenuHostFiles() {
  ShortStr name;
  AskHostName(name, ShortStr("Vaihda hakemisto = RETURN"), 'K', savedState.hostType,
              kPickedFromList);
  // An empty hostCommand is noticed only after the browsing, so the manager can still be used to
  // change directory. With a hostCommand of TYPE and the name A.TXT, the line sent is "TYPE A.TXT"
  // and a carriage return.
  if (lastKey == kKeyAltX || savedState.hostCommand.empty()) return false;
  ShortStr command = savedState.hostCommand;
  command.Append(" ");
  command.Append(name.view());
  command.Append("\r");
  SendText(command);
  return true;
}

void DosPathToVms(ShortStr& mask, const ShortStr& homeDir, char open, char close) {
  std::string_view text = mask.view();
  if (text.find('\\') == std::string_view::npos && text.find("..") == std::string_view::npos)
    return;
  uint8_t driveNumber = 0;
  ShortStr drive, directory, fileMask;
  SplitMaskPath(mask, driveNumber, drive, directory, fileMask);
  std::string dir(directory.view());
  for (size_t at; (at = dir.find("..")) != std::string::npos;) dir.replace(at, 2, "-");
  if (dir == "\\")
    dir = homeDir.str();
  else if (!dir.empty() && dir[0] == '\\')
    dir.erase(0, 1);  // a path from the home directory
  else if (!dir.empty() && dir[0] == '-') {
  }  // a path from the parent
  else
    dir.insert(0, "\\");  // a path below the current one
  for (char& c : dir)
    if (c == '\\') c = '.';
  while (!dir.empty() && dir.back() == '.') dir.pop_back();
  // An empty directory part gets here too: it became "\", then ".", and the trimming removed that.
  // The mask then stays unchanged.
  if (dir.empty()) return;
  ShortStr result = drive;
  result.Append(open);
  result.Append(dir);
  result.Append(close);
  result.Append(fileMask.view());
  mask = result;
}

// Cuts after the first ], else the first >, else the first colon: DISK:[A.B]C.TXT returns
// DISK:[A.B] and leaves C.TXT in mask. The colon comes last so that a device is not split from the
// directory behind it. Without any of the three the result is empty and mask is unchanged.
ShortStr TakeDirectory(ShortStr& mask) {
  std::string_view text = mask.view();
  size_t end = text.find(']');
  if (end == std::string_view::npos) end = text.find('>');
  if (end == std::string_view::npos) end = text.find(':');
  if (end == std::string_view::npos) return ShortStr();
  // text looks into mask, so the directory is copied out before mask is overwritten.
  ShortStr directory(text.substr(0, end + 1));
  mask = ShortStr(text.substr(end + 1));
  return directory;
}
