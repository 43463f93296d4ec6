// The line beneath a COM port: a serial device, a TCP connection (raw or telnet), or a
// command on a pty. Only the driver's reader thread uses a Line once it is open, except
// Program/ReadBack and the main program's own reads and writes of plain bytes, which the
// main thread makes under the driver's line lock.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "serial/line_control.h"

struct Line {
  virtual ~Line() = default;
  // Opens or reopens the line; false with a short Finnish reason. Never blocks for long:
  // a TCP connection is made in steps (see Connecting/FinishOpen).
  virtual bool Open(std::string& reason) = 0;
  // True while a started open still waits for its descriptor to become writable.
  virtual bool Connecting() const { return false; }
  // Completes an open that was Connecting, once Fd() is writable.
  virtual bool FinishOpen(std::string& reason) { return true; }
  virtual void Close() = 0;
  virtual int Fd() const = 0;
  // Raw bytes in and out (non-blocking descriptor): like read(2) and write(2).
  virtual ssize_t ReadRaw(uint8_t* buf, size_t n) = 0;
  virtual ssize_t WriteRaw(const uint8_t* buf, size_t n) = 0;
  // Turns raw received bytes into data bytes (in place; returns their count) and may
  // append protocol replies to out.
  virtual size_t Decode(uint8_t* buf, size_t n, std::string& out) { return n; }
  // Appends one data byte as it goes on the wire.
  virtual void Encode(uint8_t byte, std::string& out) { out.push_back(char(byte)); }
  // Encode and Decode leave every byte as it is and keep no state (no telnet): data may
  // then be written to Fd() as it stands, by the main program too (see driver.h).
  virtual bool PlainBytes() const { return true; }
  // What the line says first once open (telnet's option offers).
  virtual std::string Greeting() { return {}; }
  // A break of about ms milliseconds, after what was written before: either done here
  // (device) or appended to out as the protocol's form (telnet).
  virtual void Break(int ms, std::string& out) {}
  // Bytes written but not yet on the wire (a UART's kernel buffer).
  virtual size_t TxQueued() { return 0; }
  // A device with a UART: the kernel makes word length and parity.
  virtual bool HasUart() const { return false; }
  virtual void Program(const LineControl& lc) {}
  // The device's settings as they are now; false when the line has none of its own.
  virtual bool ReadBack(LineControl& lc) { return false; }
  // Whether a line that failed is tried again (every 2 seconds).
  virtual bool Retries() const { return true; }
  // What the line is, for notices: "/dev/ttyS0", "tcp:host:23", ...
  virtual std::string Name() const = 0;
};

enum class LineKind { Device, Tcp, Telnet, Exec };
struct LineSpec {
  LineKind kind = LineKind::Device;
  std::string path;  // device
  std::string host;  // tcp, telnet
  std::string port;
  std::string command;  // exec
};

// Parses LINE; false with what is wrong (UTF-8, for the user's terminal) when its syntax
// is bad.
bool ParseLineSpec(const std::string& text, LineSpec& spec, std::string& message);
std::unique_ptr<Line> MakeLine(const LineSpec& spec);

std::unique_ptr<Line> MakeDeviceLine(const std::string& path);
std::unique_ptr<Line> MakeTcpLine(const std::string& host, const std::string& port, bool telnet);
std::unique_ptr<Line> MakeExecLine(const std::string& command);

// A short Finnish reason for an errno value.
std::string ErrnoReason(int err);
