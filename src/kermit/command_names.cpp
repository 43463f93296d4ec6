// The send and receive commands as the user starts them: the names and templates asked
// for, then the run through them (commands.cpp).
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "kermit/commands.h"
#include "kermit/transfer.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/file_list_screen.h"
#include "localfiles/name_list.h"
#include "localfiles/name_prompt.h"
#include "platform/keys.h"

namespace {

// With this nameSource a file supplies the names, and its lines may carry templates, so no
// template is asked for.
constexpr uint16_t kNamesFromFile = 2;

// The letter after \x84 must not be a hex digit, or it would be read as part of the escape.
const char* const kSendHeader = "   L\x84hetet\x84\x84n tiedostoja           (LOPPU = ALT-X)   ";
const char* const kGetHeader = "   Haetaan tiedostoja.            (LOPPU = ALT-X)  ";
const char* const kSendTitle = "Valitse l\x84hetett\x84v\x84(t) tiedosto(t)!";
const char* const kGetPrompt = "Haettavan tiedoston nimi?  ";
const char* const kLocalTemplatePrompt = "Tiedoston nimi levykkeell\x84 ";
const char* const kLocalDirectory = "Hakemisto levykkeell\x84   : ";

// The template, asked for on row 5 with the last one as the default; false on ALT-X.
bool AskTemplate(const char* prompt, ShortStr& templ) {
  MoveCursorTo(1, 5);
  // The field edits a copy, so ALT-X leaves the caller's template as it was, while lastKey carries
  // the key onward.
  ShortStr answer = templ;
  uint16_t key = 0;
  PromptField(ShortStr(prompt), templ, ShortStr(), answer, key);
  lastKey = key;
  if (key == kKeyAltX) return false;
  templ = answer;
  return true;
}

ShortStr Join(const char* a, const ShortStr& b) {
  ShortStr s(a);
  s.Append(b.view());
  return s;
}

}  // namespace

void SendFiles(const ShortStr& fileType, const ShortStr& givenName) {
  const bool asking = givenName.empty();
  ShortStr name = givenName;
  ShortStr templ = savedState.lastSendTarget;
  transferState.header = ShortStr(kSendHeader);
  if (asking) {
    name = savedState.lastSendMask;
    FileListScreen(name, ShortStr(kSendTitle), savedState.nameSource);
    // An empty name is fine while the name list holds something; with neither there is nothing to
    // send. Leaving here also keeps the previous mask.
    if (lastKey == kKeyAltX || (name.empty() && NameListEmpty())) return;
    savedState.lastSendMask = name;
  } else {
    templ = ShortStr("*.*");
  }
  bool failed = false;
  // name is both the file name given and the name handed back, and templ may be replaced too, so
  // its default has to be set before this call.
  OpenNameFile(name, name, templ, failed);
  if (failed) return;
  if (asking && savedState.nameSource != kNamesFromFile) {
    ClearScreen();
    // With a filled list there is no single name to show.
    if (NameListEmpty()) WriteTextAt(1, 3, uiAttributes.attrBright, Join(kSendingFile, name), 0);
    if (!AskTemplate(kRemoteName, templ)) return;
    savedState.lastSendTarget = templ;
  }
  RunSendFiles(fileType, name, templ);
}

void GetFiles(const ShortStr& fileType, const ShortStr& givenName, HostNamePicker pickHostNames) {
  const bool asking = givenName.empty();
  transferState.header = ShortStr(kGetHeader);
  transferState.fileOpen = false;
  // Fetched as it stands when givenName is not empty: givenName itself only turns the questions
  // off.
  ShortStr name = savedState.lastGetName;
  ShortStr templ = savedState.lastGetTarget;
  if (asking) {
    pickHostNames(name, ShortStr(kGetPrompt), ' ', savedState.hostType, savedState.nameSource);
    if (lastKey == kKeyAltX || (name.empty() && NameListEmpty())) return;
    // With names in the list, name may be empty; the last one entered then stays as the next
    // default.
    if (!name.empty()) savedState.lastGetName = name;
  } else {
    templ = ShortStr("*.*");
  }
  bool failed = false;
  OpenNameFile(name, name, templ, failed);
  if (failed) return;
  // This clears the screen and zeroes lastKey, so it has to come before the directory line and the
  // template question.
  BeginGetFiles(name);
  if (asking && savedState.nameSource != kNamesFromFile) {
    // Where the fetched files land, above the question of their names.
    ShortStr directory;
    if (DosGetCurrentDirectory(0, directory) == kDosOk)
      WriteTextAt(1, 4, uiAttributes.attrNormal, Join(kLocalDirectory, directory), 0);
    if (!AskTemplate(kLocalTemplatePrompt, templ)) return;
    savedState.lastGetTarget = templ;
  }
  RunGetFiles(fileType, name, templ);
}
