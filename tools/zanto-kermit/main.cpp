// zanto-kermit: scripted Kermit transfers over a line, through the same code as the
// program's menus, on the headless display.
//
//   zanto-kermit --line=LINE [--host=vax|muut] [--binary|--text] [--conversion=1..4]
//                [--parity=N|E|O|M|S] [--databits=7|8] [--wait=TEXT] [--screen]
//                [--kermit=fast|classic] [--progress]
//                send MASK [TEMPLATE] | get NAME [TEMPLATE] | receive [TEMPLATE] | finish
//
// receive takes what a peer on the line sends of its own accord (gkermit -s, or a
// C-Kermit's send), without a request. --kermit=classic (or ZANTO_KERMIT=classic) keeps to
// the classic subset of the protocol; --progress shows each file's progress on stderr, on
// one line rewritten in place on a terminal, as plain lines otherwise.
// --wait=TEXT first reads the line until TEXT has come (a server that is just starting
// prints its greeting). One line a file on standard output: the name, the bytes and OK or EI
// ONNISTUNUT. Exit status 0 when every file went through, 1 otherwise, 2 for bad arguments. SIGINT
// and SIGTERM act as ALT-X: the transfer stops, and a VAX host's server is finished.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/host_text.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "kermit/commands.h"
#include "kermit/host_kermit.h"
#include "kermit/progress.h"
#include "kermit/scripted.h"
#include "kermit/transfer.h"
#include "localfiles/dosfs/dosfs.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform_options.h"
#include "platform/video_memory.h"
#include "serial/serial.h"

namespace {

const char kUsage[] =
    "usage: zanto-kermit --line=LINE [--host=vax|muut] [--binary|--text] [--conversion=1..4]\n"
    "                    [--parity=N|E|O|M|S] [--databits=7|8] [--wait=TEXT] [--screen]\n"
    "                    [--kermit=fast|classic] [--progress]\n"
    "                    send MASK [TEMPLATE] | get NAME [TEMPLATE] | receive [TEMPLATE]\n"
    "                    | finish\n";

const char kHelp[] =
    "\n"
    "Kermit transfers over a line, through the same code as zanto's menus.\n"
    "  send MASK [TEMPLATE]  the local files MASK finds (a DOS mask, or a file's own name in\n"
    "                        the current directory); TEMPLATE (*.*) makes the host's names\n"
    "  get NAME [TEMPLATE]   the host's NAME; TEMPLATE (*.*) makes the local 8.3 names\n"
    "  receive [TEMPLATE]    what a peer on the line sends of its own accord (gkermit -s)\n"
    "  finish                asks the server to end\n"
    "  --line=LINE           a device, tcp:HOST:PORT, telnet:HOST[:PORT] or exec:COMMAND\n"
    "  --host=vax|muut       vax: start the host's Kermit server at DCL first (default muut)\n"
    "  --binary, --text      file type; --text converts with --conversion's pair (default 1)\n"
    "  --parity, --databits  the line's parity and data bits (default N and 8)\n"
    "  --wait=TEXT           read the line until TEXT has come before the transfer\n"
    "  --screen              print the last transfer screen on stderr\n"
    "  --kermit=fast|classic long packets, windows, CRC, repeat counts and attributes where\n"
    "                        the peer agrees (default; also ZANTO_KERMIT), or the classic subset\n"
    "  --progress            each file's progress on stderr\n"
    "  --help, --version     this text; the version\n"
    "One line a file on standard output: the name, the bytes and OK or EI ONNISTUNUT.\n"
    "Exit status: 0 every file went, 1 a file failed or the line was lost, 2 bad arguments or\n"
    "a line that cannot be opened (stderr says why).\n";

volatile std::sig_atomic_t interrupted = 0;
void OnSignal(int) { interrupted = 1; }

HeadlessFrontend display;
std::string lineName;
int reportedOk = 0, reportedFailed = 0;
bool lineLostSaid = false;

// The line went down under a transfer: said once, with the driver's reason.
void SayLineLost(KermitStatus status) {
  if (status != KermitStatus::kLineLost || lineLostSaid) return;
  lineLostSaid = true;
  std::string reason;
  SerialLineDownNotice(&reason);
  std::fprintf(stderr, "zanto-kermit: %s: linja poikki: %s\n", lineName.c_str(),
               Cp437ToUtf8(reason).c_str());
}

void PrintResult(const ShortStr& name, uint64_t bytes, KermitStatus status) {
  std::printf("%s %llu %s\n", Cp437ToUtf8(name.view()).c_str(),
              static_cast<unsigned long long>(bytes),
              status == KermitStatus::kOk ? "OK" : "EI ONNISTUNUT");
  std::fflush(stdout);
  (status == KermitStatus::kOk ? reportedOk : reportedFailed)++;
  SayLineLost(status);
  if (status != KermitStatus::kOk && !transferState.failure.empty())
    std::fprintf(stderr, "zanto-kermit: %s\n", Cp437ToUtf8(transferState.failure.view()).c_str());
}

// Nobody sits at the display: a signal becomes ALT-X, and the notices are answered.
void OnScriptDry() {
  if (interrupted) {
    interrupted = 0;
    display.Press(kKeyAltX);
    return;
  }
  AnswerNotices();
}

// --progress: the transfer screen's progress row on stderr.
void PrintProgress(const ShortStr& text, bool done) {
  static const bool onTerminal = isatty(2);
  static auto lastLine = std::chrono::steady_clock::time_point();
  const std::string line = Cp437ToUtf8(text.view());
  if (onTerminal) {
    std::fprintf(stderr, "\r%-79s%s", line.c_str(), done ? "\n" : "");
  } else {
    const auto now = std::chrono::steady_clock::now();
    if (!done && now - lastLine < std::chrono::seconds(1)) return;
    lastLine = now;
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  std::fflush(stderr);
}

void PrintScreen() {
  for (int y = 1; y <= 25; y++) std::fprintf(stderr, "%s\n", ScreenRow(y).c_str());
}

// The local name or mask of a send as the command line gives it: a file of the current
// directory by its own name ("a b.bin", a UTF-8 name) goes under the DOS name it is shown
// by; anything else is a DOS name or mask, typed in UTF-8.
ShortStr LocalMask(const std::string& arg) {
  struct stat st;
  char cwd[PATH_MAX];
  ShortStr dos;
  if (arg.find('/') == std::string::npos && stat(arg.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      getcwd(cwd, sizeof cwd) && DosPathOfHost(std::string(cwd) + "/" + arg, dos) == kDosOk) {
    const size_t cut = dos.view().find_last_of('\\');
    return ShortStr(dos.view().substr(cut == std::string_view::npos ? 0 : cut + 1));
  }
  return ShortStr(Utf8ToCp437(arg));
}

bool Value(const char* arg, const char* key, std::string& value) {
  size_t n = std::strlen(key);
  if (std::strncmp(arg, key, n) != 0) return false;
  value = arg + n;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string line, wait, host = "muut", parity = "N", dataBits = "8", conversion = "1";
  bool text = false, showScreen = false, progress = false;
  std::string mode, modeMessage;
  if (const char* v = std::getenv("ZANTO_KERMIT"); v && *v) mode = v;
  std::vector<std::string> words;
  for (int i = 1; i < argc; i++) {
    std::string v;
    const char* a = argv[i];
    if (Value(a, "--line=", v))
      line = v;
    else if (Value(a, "--host=", v))
      host = v;
    else if (Value(a, "--parity=", v))
      parity = v;
    else if (Value(a, "--databits=", v))
      dataBits = v;
    else if (Value(a, "--conversion=", v))
      conversion = v;
    else if (Value(a, "--wait=", v))
      wait = v;
    else if (!std::strcmp(a, "--binary"))
      text = false;
    else if (!std::strcmp(a, "--text"))
      text = true;
    else if (!std::strcmp(a, "--screen"))
      showScreen = true;
    else if (!std::strcmp(a, "--progress"))
      progress = true;
    else if (Value(a, "--kermit=", v))
      mode = v;
    else if (!std::strcmp(a, "--help"))
      return std::printf("%s%s", kUsage, kHelp), 0;
    else if (!std::strcmp(a, "--version"))
      return std::printf("zanto-kermit (ZANTO) %s\n", ZANTO_VERSION), 0;
    else if (a[0] == '-' && a[1] == '-') {
      std::fprintf(stderr, "zanto-kermit: unknown option %s\n%s", a, kUsage);
      return 2;
    } else
      words.push_back(a);
  }
  const bool hostOk = host == "vax" || host == "VAX" || host == "muut";
  const bool parityOk = parity.size() == 1 && std::strchr("NEOMSneoms", parity[0]);
  const bool bitsOk = dataBits == "7" || dataBits == "8";
  const bool conversionOk = conversion.size() == 1 && conversion[0] >= '1' && conversion[0] <= '4';
  const std::string command = words.empty() ? "" : words[0];
  const bool commandOk = (command == "send" || command == "get")
                             ? words.size() == 2 || words.size() == 3
                         : command == "receive" ? words.size() == 1 || words.size() == 2
                                                : command == "finish" && words.size() == 1;
  if (line.empty() || !hostOk || !parityOk || !bitsOk || !conversionOk || !commandOk) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!mode.empty() && !SetKermitWord(mode, modeMessage)) {
    std::fprintf(stderr, "zanto-kermit: %s\n", modeMessage.c_str());
    return 2;
  }
  platformOptions.com[0] = line;
  lineName = line;
  std::string message;
  if (!CheckLineSpecs(message)) {
    std::fprintf(stderr, "zanto-kermit: %s\n", message.c_str());
    return 2;
  }

  ScriptedLine settings;
  settings.line = line;
  settings.dataBits = dataBits[0] - '0';
  settings.parity = char(std::toupper(parity[0]));
  settings.hostType = host == "muut" ? kHostOther : kHostVax;
  settings.conversionMode = conversion[0];
  display.onScriptDry = OnScriptDry;
  StartScriptedTransfers(display, settings);
  // A line that cannot be opened is said at once, not found out through ten time-outs.
  if (std::string reason; !SerialWaitForLine(reason)) {
    std::fprintf(stderr, "zanto-kermit: %s: %s\n", line.c_str(), Cp437ToUtf8(reason).c_str());
    StopScriptedTransfers();
    return 2;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  transferState.fileResultReport = PrintResult;
  if (progress) transferState.progressReport = PrintProgress;
  if (!wait.empty() && !WaitForText(wait)) {
    if (SerialLineLost()) SayLineLost(KermitStatus::kLineLost);
    StopScriptedTransfers();
    return 1;
  }

  // Text goes through the pair of the conversion mode, PC to host when sending and host
  // to PC when receiving; binary through the identity.
  ShortStr pc, hostSide;
  if (text) BuiltInPair(char(savedState.conversionMode), pc, hostSide);
  const ShortStr fileType(text ? kFileTypeAscii : kFileTypeBinary);
  const bool receive = command == "receive";
  const ShortStr name = words.size() > 1 && !receive ? ShortStr(words[1]) : ShortStr();
  const size_t templateWord = receive ? 1 : 2;
  const ShortStr templ =
      words.size() > templateWord ? ShortStr(words[templateWord]) : ShortStr("*.*");
  int status = 0;
  if (command == "send") {
    BuildTransferTable(pc, hostSide);
    RunSendFiles(fileType, LocalMask(words[1]), templ);
    if (reportedOk + reportedFailed == 0) {
      std::fprintf(stderr, "zanto-kermit: no file matches %s\n", name.str().c_str());
      status = 1;
    }
  } else if (command == "get") {
    BuildTransferTable(hostSide, pc);
    savedState.lastGetName = name;
    BeginGetFiles(name);
    RunGetFiles(fileType, name, templ);
    if (reportedOk + reportedFailed == 0) status = 1;
  } else if (receive) {
    BuildTransferTable(hostSide, pc);
    BeginGetFiles(ShortStr());
    RunReceiveFiles(fileType, templ);
    if (reportedOk + reportedFailed == 0) status = 1;
  } else {
    KermitInitParams();
    KermitStatus finish = KermitStatus::kOk;
    FinishServer(finish);
    std::printf("FINISH %s\n", finish == KermitStatus::kOk ? "OK" : "EI ONNISTUNUT");
    SayLineLost(finish);
    if (finish != KermitStatus::kOk) status = 1;
  }
  if (reportedFailed > 0 || transferState.counts.failed > 0) status = 1;
  if (showScreen) PrintScreen();
  StopScriptedTransfers();
  return status;
}
