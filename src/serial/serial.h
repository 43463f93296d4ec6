// The serial driver: one COM port, its receive ring with XON/XOFF flow control both ways,
// and the line settings. A reader thread stands in for the receive interrupt and the timer
// tick; the line under COMn is a device, tcp:, telnet: or exec: (see port/line.h).
// None of these operations fails: out-of-range arguments are clamped, and a line that is
// down drops what is sent (SerialLineUp and SerialLineNews tell the caller).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/pstr.h"

constexpr uint16_t kRxLastIndex = 2000;
constexpr int kRxRingSize = kRxLastIndex + 1;
constexpr uint16_t kXoffFree = 20;
constexpr uint16_t kXonUsed = 20;
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;

// The ring indices and the host's XON/XOFF state are shared with the reader thread, hence
// atomic; as 16-bit and 8-bit values they read and compare like the plain words they are.
using RxIndex = std::atomic<uint16_t>;
using HostXoffFlag = std::atomic<uint8_t>;

// The main program's receive ring: 2001 bytes, indices 0..2000.
struct RxRing {
  uint8_t rxBuffer[kRxRingSize] = {};
  RxIndex rxReadIndex{0};
  RxIndex rxWriteIndex{0};
};
extern RxRing rxRing;
// 1 after the host sent XOFF (13h), 0 after XON (11h).
extern HostXoffFlag hostXoff;
// Set when the driver has sent XOFF; cleared by any XON sent.
extern std::atomic<bool> xonPending;

// Starts the driver on COM port (clamped to 1..4) with the caller's ring and thresholds.
// Every call empties the ring and renews the references; only the first opens the line.
void SerialInstall(uint16_t port, uint8_t* rxBuffer, uint16_t lastIndex, RxIndex& rxReadIndex,
                   RxIndex& rxWriteIndex, uint16_t xoffFree, uint16_t xonUsed,
                   HostXoffFlag& hostXoff);
// The program's own ring and thresholds: SerialInstall(port, rxRing..., 2000, 20, 20, hostXoff).
void SerialInstall(uint16_t port);
// Sends what is still queued (briefly), closes the line and gives a device back the
// settings it had when it was opened.
void SerialUninstall();
bool SerialInstalled();

void SerialSendByte(uint8_t byte);
// The same for count bytes at once, as SerialSendByte would send them one after the other
// (each made into its line form, XON clearing xonPending, the driver's own XOFF and XON
// free to go between any two of them), but handed to the line in one go: a packet or a
// command costs the writer one wake-up, not several.
void SerialSendBytes(const uint8_t* bytes, size_t count);
// Speed 50..19200 baud or 38400, 57600, 115200, 230400 (others are clamped, see
// MakeLineControl), data bits 5..8, stop bits 1..2, parity N, E, O, M or S (any case;
// another letter means E). M and S run 8 bits without parity and force the eighth bit.
void SerialSetLine(uint32_t speed, uint16_t dataBits, uint16_t stopBits, char parity);
// The settings in force; 7 bits and M or S for a forced eighth bit; speed 0 when a device
// runs at a speed the program cannot name.
void SerialGetLine(uint32_t& speed, uint16_t& dataBits, uint16_t& stopBits, char& parity);
// A break after what is already queued; count 0 is the longest (65536 passes).
void SerialSendBreak(uint16_t count);
// Takes the next received byte; false when the ring is empty.
bool SerialTakeByte(uint8_t& byte);
// The same in runs, for a consumer that handles many bytes at a time: the unread bytes
// that lie one after the other in the ring (up to its end; the rest follows in the next
// run), bytes pointing at the first; 0 when the ring is empty. They stay in the ring
// until SerialTakeRun takes the first count of them, as count SerialTakeByte would; it
// takes nothing when the ring has been flushed or taken from since the look.
size_t SerialPeekRun(const uint8_t*& bytes);
void SerialTakeRun(const uint8_t* bytes, size_t count);
// For a wait on the host's answer that takes every byte as it comes (a Kermit packet):
// between SerialListen(true) and SerialListen(false) the main program reads the line
// itself when the ring runs empty, and a wait on WakeFd() ends when the line has bytes,
// so an answer reaches the program without a wake-up of the reader thread. The thread
// reads the line again as soon as a byte is taken outside such a wait. Lines whose bytes
// come as they are only (a device, a command's pty, raw TCP; not telnet); elsewhere it
// does nothing.
void SerialListen(bool on);
// Gives the line back to the thread at once, not at the next take, after SerialListen(false):
// for a caller that now takes nothing for a while (a prompt), so that the thread's XOFF
// holds the host back meanwhile.
void SerialHandBack();
void SerialFlushInput();

// --- The line beneath the port ---

// True while the line is open and moving bytes.
bool SerialLineUp();
// True when the line is down (not open, nor on its way) and the ring holds nothing more
// of what it brought: whoever waits for the host can stop waiting.
bool SerialLineLost();
// A line that is lost and not tried again by itself (an exec: command that ended) is
// opened again: its command runs anew. False, and nothing done, for any other line.
bool SerialRestartLine();
// For a program that cannot go on without the line (zanto-kermit): waits while the first
// open is still on its way (a TCP connection, at most its time-out), then true when the
// line is up, or false with the reason it is not (CP437, as the notices word it).
bool SerialWaitForLine(std::string& reason);
// The notice of the line's last going down, as SerialLineNews gave it once; it stays
// readable here for as long as the line stays down. reason: the reason alone (CP437).
ShortStr SerialLineDownNotice(std::string* reason = nullptr);
// The Finnish notice of the latest change of the line's state (down with its reason, or up
// again), once per change: true and the text when there is news since the last call.
bool SerialLineNews(ShortStr& notice);
// The LINE that COM port (1..4) stands for: --comN=, else $ZANTO_COMN, else /dev/ttyS(N-1).
std::string SerialLineSpec(uint16_t port);
// Checks the LINE of every COM port for syntax; false and a one-line message (UTF-8) for
// the first one that is bad, such as "--com3=tcp:vax: odotettiin tcp:KONE:PORTTI" (the
// start-up prints it after "zanto: " and ends with status 2).
bool CheckLineSpecs(std::string& message);
