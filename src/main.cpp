// ZANTO: a terminal program for VMS hosts over a serial line, a pty or the network.
#include <cstdio>
#include <string>
#include <vector>

#include "core/saved_state.h"
#include "localfiles/dosfs/dosfs.h"
#include "platform/frontend.h"
#include "platform/paste.h"
#include "platform/platform_options.h"
#include "platform/sdl/sdl_frontend.h"
#include "platform/tty.h"
#include "serial/serial.h"
#include "shell/program_exit.h"
#include "shell/startup.h"
#include "terminal/terminal_mode.h"

namespace {

constexpr const char* kVersion = "ZANTO 0.1.0";

constexpr const char* kUsage =
    "K\u00e4ytt\u00f6: zanto [VALITSIMET] [OPTIOT]\n"
    "\n"
    "ZANTO on p\u00e4\u00e4teohjelma VMS-koneisiin: DEC-p\u00e4\u00e4te-emulointi, "
    "Kermit-tiedostonsiirto,\n"
    "kaappaus ja l\u00e4hetys, levy- ja p\u00e4\u00e4koneen tiedostojen k\u00e4sittely sek\u00e4 "
    "vektorigrafiikka.\n"
    "\n"
    "Valitsimet:\n"
    "  --help               t\u00e4m\u00e4 ohje\n"
    "  --version            ohjelman versio\n"
    "  --display=tty        n\u00e4ytt\u00f6: tty (t\u00e4m\u00e4 p\u00e4\u00e4te) tai sdl (oma "
    "ikkuna)\n"
    "  --com1=LINJA ... --com4=LINJA\n"
    "                       mihin COM-portti johtaa: laite (/dev/ttyS0), tcp:KONE:PORTTI,\n"
    "                       telnet:KONE[:PORTTI] tai exec:KOMENTO\n"
    "  --lpt1=KIRJOITIN     tiedosto tai |KOMENTO (esimerkiksi |lpr)\n"
    "  --drive=X:HAKEMISTO  levyasema X: on hakemisto HAKEMISTO (C: on /)\n"
    "  --kermit=fast        Kermit: fast (pitk\u00e4t paketit, ikkunat, CRC) tai classic\n"
    "\n"
    "Optiot (kuten ennenkin; my\u00f6s ymp\u00e4rist\u00f6muuttujassa ZANTO ja tiedostossa "
    "ZANTO.OPT):\n"
    "  b/19200 nopeus     d/8 databitit     s/1 stopbitit     p/N pariteetti (N E O M S)\n"
    "  c/1 COM-portti     e/ECHO tai e/NOECHO kaiku      a/SUOMI tai a/USA merkist\u00f6\n"
    "  r/1 n\u00e4yt\u00f6n p\u00e4ivitys  m/1 muunnos (0-5)   K/VAX tai K/muut p\u00e4\u00e4kone\n"
    "  t2/TILA.DAT tilatiedosto ja s\u00e4ilytett\u00e4v\u00e4t n\u00e4yt\u00f6t (0-17)\n"
    "  h/HAKEMISTO kotihakemisto   +/ZANTO.OPT optiotiedosto   N/0 nimien l\u00e4hde (0-2)\n"
    "  -/; katkaisumerkit          U/MASKI varmuuskopion nimi (tai ?)\n"
    "\n"
    "Ymp\u00e4rist\u00f6muuttujat: ZANTO, ZANTO_COM1 ... ZANTO_COM4, ZANTO_LPT1, ZANTO_DISPLAY,\n"
    "  ZANTO_KERMIT=fast|classic,\n"
    "  ZANTO_GRAPHICS=window|terminal|memory|none (vektorigrafiikan n\u00e4ytt\u00f6)\n"
    "\n"
    "Tarkemmin: man zanto\n";

}  // namespace

// Exit status: 2 when the command line, a line specification or the opening of the display fails,
// 0 after the help, the version or a finished session. The same args vector passes through
// TakePlatformWords first and reaches StartUp later.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  PlatformWords words;
  std::string message;
  if (!TakePlatformWords(args, words, message)) {
    std::fprintf(stderr, "zanto: %s\n", message.c_str());
    return 2;
  }
  // The help wins when the version is asked for too. Both are answered before CheckLineSpecs, so a
  // faulty line specification cannot keep the user from reading them.
  if (words.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (words.version) {
    std::printf("%s\n", kVersion);
    return 0;
  }
  // Checked while the terminal is still the user's own, so that the message on stderr is not lost
  // under a screen that a frontend draws.
  if (!CheckLineSpecs(message)) {
    std::fprintf(stderr, "zanto: %s\n", message.c_str());
    return 2;
  }

  // Each unit's start values.
  InitShellUnit();
  InitDosfs();

  // A display name other than "sdl" gives the tty frontend. The pointer must be set before
  // StartUp, since the engine reaches the screen and the keyboard through it.
  frontend = platformOptions.display == "sdl" ? SdlFrontend() : TtyFrontend();
  // Pasted text is typed as the host can take it, as the bytes of a macro file are.
  HoldPasteWhile([] { return hostXoff != 0; });
  // Open has printed its own message when it fails, so the exit status is enough here.
  if (!frontend->Open()) return 2;
  StartUp(BuildDate(), "ZANTO", args);
  // A negative terminalType skips the terminal session. quitFlag is read after that session, so a
  // quit asked for by then also skips the main menu.
  if (terminalType >= 0) TerminalMode(terminalType);
  if (!quitFlag) MainMenu();
  ShutDown();
  // The outer terminal has to be given back first: the lines printed below belong on the user's
  // own screen.
  frontend->Close();
  PrintLineAfterExit(kEndMessage);
  PrintLinesToldAfterExit();
  return 0;
}
