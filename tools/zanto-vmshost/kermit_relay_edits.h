// What the relay changes between the program and C-Kermit, both ways.
//
// Typed: VMS Kermit takes SET FILE NAMING UNTRANSLATED; C-Kermit does not know it, and its
// keyword parser rejects NAMING as soon as it is typed, leaving "SET FILE " on its command
// line so that the next command fails too. C-Kermit's command for the same meaning is SET
// FILE NAMES LITERAL. A line that could still become the VMS command is therefore held
// back (and echoed here) until it is complete; every other line goes to C-Kermit byte by
// byte as typed, with its completion, help and editing untouched.
//
// Answered: the program then waits for a new prompt, which is all it is shown of C-Kermit's
// answer to its own naming command. After SERVER it waits for a line that ends in a period
// and then talks Kermit; C-Kermit goes on after that line with an empty one and "KERMIT
// READY TO SERVE...", whose carriage returns break the program's first packet on any line
// slower than a pty. Those two lines are left out, so the server's answer ends as a VMS
// Kermit's does.
//
// Refused: C-Kermit may write no file beyond the disk quota; when it gives a file up for
// that, its error packet ("Can't close file") says it as VMS does (%SYSTEM-F-EXDISKQUOTA).
//
// Requested: the program asks the server for host files by their VMS names, as the host
// file manager shows them (NAME.TYPE;3, [.SUB]NAME.TYPE, DUA0:[USER.SUB]*.TXT;*). C-Kermit
// looks a requested name up as a path of its own, and none of those is one. The relay knows
// the volume: a request (an R packet) whose name means files of it goes on with their paths,
// relative to C-Kermit's directory; every other packet, a name that means no file, and a
// list of names too long for the packet go on as they came.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vmshost {

inline constexpr const char* kVmsNamingCommand = "SET FILE NAMING UNTRANSLATED";
inline constexpr const char* kKermitNamingCommand = "SET FILE NAMES LITERAL\r";
inline constexpr const char* kKermitServerReady = "\r\nKERMIT READY TO SERVE...\r\n";

enum class TypedLine { Passed, NamingReplaced, ServerStarted };

struct KermitCommandFilter {
  std::string held;         // bytes of the line held back so far, echoed by us
  std::string line;         // the line as typed so far, held or passed
  bool atLineStart = true;  // nothing of the current line has gone to C-Kermit yet

  // One typed byte: appends what goes to C-Kermit and what we echo ourselves; says when a
  // line ends that changes what C-Kermit will answer.
  TypedLine Typed(uint8_t byte, std::string& toKermit, std::string& echo);
};

// Gathers a normal packet, from its mark to its check, out of a byte stream; the bytes of
// no packet go on at once.
struct PacketGatherer {
  std::string packet;  // from a mark on, until the packet is whole or cannot be one

  // Appends to out what goes on; true when `packet` is whole: the caller passes it on,
  // changed or not, and clears it.
  bool Feed(uint8_t byte, std::string& out);
};

struct KermitRequestFilter {
  // The path C-Kermit is to be given for a VMS name; false to leave the name as it is.
  std::function<bool(std::string_view vmsName, std::string& path)> translate;
  // A file header (an F packet) is about to reach C-Kermit: a file of that name is coming
  // to the host ("" when its name is not plain).
  std::function<void(const std::string& name)> fileComing;
  PacketGatherer gather;

  // One byte from the line in; what goes on towards C-Kermit out.
  void Typed(uint8_t byte, std::string& out);
};

// C-Kermit's error packets as they pass towards the program: `reason` may give the text a
// VMS host would send instead ("" leaves the packet as it came).
struct KermitErrorEdit {
  std::function<std::string()> reason;
  PacketGatherer gather;

  // C-Kermit's output in; what goes on out (a packet held until it is whole).
  std::string Pass(std::string_view bytes);
  // Whatever is still held, as it came.
  std::string Release();
};

enum class AwaitedAnswer { None, NewPrompt, ServerReady };

struct KermitAnswerFilter {
  AwaitedAnswer awaiting = AwaitedAnswer::None;
  std::string held;  // C-Kermit's output while an answer is being awaited

  void Await(AwaitedAnswer answer);
  // C-Kermit's output in; what the program is shown out (held back while awaiting).
  std::string Pass(std::string_view bytes);
  // Whatever is still held, as it came.
  std::string Release();
};

}  // namespace vmshost
