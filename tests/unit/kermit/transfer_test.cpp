// The transactions over a kernel pty against a partner played by the test: the cases a
// well-behaved C-Kermit never shows (a NAK that acknowledges, repeated packets, the 104th
// recorded file).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../serial/pty_host.h"
#include "core/conversion.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "kermit/commands.h"
#include "kermit/packet.h"
#include "kermit/scripted.h"
#include "kermit/transfer.h"
#include "localfiles/file_ops.h"
#include "localfiles/name_list.h"
#include "partner_packet.h"
#include "platform/keys.h"

namespace {

namespace fs = std::filesystem;

const std::string kPartnerInit = "~* @-#Y";

// The partner on the pty's master side: every packet we send is logged as type and
// number and answered with what the script returns.
struct Partner {
  using Script =
      std::function<std::vector<std::string>(char type, int seq, const std::string& data)>;
  PtyHost pty;
  const std::string& slave = pty.slavePath;
  Script script;
  // Asked after every read that found the line quiet (20 ms); may be left unset.
  std::function<std::vector<std::string>()> quiet;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::vector<std::string> log;

  void Start(Script s) {
    script = std::move(s);
    thread = std::thread([this] { Run(); });
  }
  // Ends the partner: what its script gathered may be looked at afterwards.
  void Stop() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  ~Partner() { Stop(); }
  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> g(lock);
    return log;
  }
  void Run() {
    std::string in;
    while (!stop) {
      const std::string got = pty.ReadSome(20);
      if (got.empty() && quiet)
        for (const std::string& answer : quiet()) pty.Write(answer, &stop);
      in += got;
      for (;;) {
        size_t start = in.find('\x01');
        if (start == std::string::npos) {
          in.clear();
          break;
        }
        in.erase(0, start);
        if (in.size() < 2) break;
        size_t whole = size_t(uint8_t(in[1]) - 32) + 3;  // MARK, LEN .. CHECK, EOL
        if (in.size() < whole) break;
        const char type = in[3];
        const int seq = uint8_t(in[2]) - 32;
        const std::string data = in.substr(4, whole - 4 - 2);
        in.erase(0, whole);
        {
          std::lock_guard<std::mutex> g(lock);
          log.push_back(std::string(1, type) + std::to_string(seq));
        }
        for (const std::string& answer : script(type, seq, data)) pty.Write(answer, &stop);
      }
    }
  }
};

class TransferTest : public ::testing::Test {
 protected:
  HeadlessFrontend display;
  Partner partner;
  fs::path dir;
  fs::path oldDir;

  void SetUp() override {
    oldDir = fs::current_path();
    dir = fs::temp_directory_path() /
          ("zanto-kermit-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    fs::current_path(dir);
    ScriptedLine line;
    line.line = partner.slave;
    StartScriptedTransfers(display, line);
    BuildTransferTable(ShortStr(), ShortStr());
    KermitInitParams();
    kermitParams.eighthBitQuoting = false;
  }
  void TearDown() override {
    StopScriptedTransfers();
    fs::current_path(oldDir);
    fs::remove_all(dir);
    ResetTransferState();
  }
  std::string Read(const std::string& name) {
    std::ifstream f(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  void Write(const std::string& name, const std::string& data) {
    std::ofstream(dir / name, std::ios::binary) << data;
  }
  KermitStatus Send(const std::string& name) {
    bool failed = false;
    OpenBufferedRead(transferState.file, ShortStr(name), failed);
    EXPECT_FALSE(failed);
    KermitStatus status = KermitStatus(99);
    SendOneFile(transferState.file, ShortStr(name), status);
    CloseBufferedRead(transferState.file);
    return status;
  }
};

std::string Decoded(const std::string& field) {
  uint8_t identity[256];
  for (int i = 0; i < 256; i++) identity[i] = uint8_t(i);
  std::string out;
  DecodeDataBytes(KermitData(field), identity, out);
  return out;
}

TEST_F(TransferTest, ANakForTheNextPacketAcknowledgesEvenAcrossSixtyThreeToZero) {
  const std::string data(86 * 70, 'K');  // 70 data packets: the numbers wrap
  Write("WRAP.BIN", data);
  std::string got;
  partner.Start([&](char type, int seq, const std::string& field) -> std::vector<std::string> {
    if (type == 'S') return {Packet('Y', seq, kPartnerInit)};
    if (type == 'D') {
      got += Decoded(field);
      return {Packet('N', (seq + 1) % 64, "")};
    }
    return {Packet('Y', seq, "")};
  });
  EXPECT_EQ(Send("WRAP.BIN"), KermitStatus::kOk);
  partner.Stop();
  EXPECT_EQ(got, data);
  int dataPackets = 0;
  for (const std::string& p : partner.Log()) dataPackets += p[0] == 'D';
  EXPECT_EQ(dataPackets, 70) << "each data packet went once";
}

TEST_F(TransferTest, AnEmptyFileHasNoDataPacket) {
  Write("EMPTY.BIN", "");
  partner.Start([&](char type, int seq, const std::string&) -> std::vector<std::string> {
    return {Packet('Y', seq, type == 'S' ? kPartnerInit : "")};
  });
  EXPECT_EQ(Send("EMPTY.BIN"), KermitStatus::kOk);
  EXPECT_EQ(partner.Log(), (std::vector<std::string>{"S0", "F1", "Z2", "B3"}));
}

TEST_F(TransferTest, AnErrorPacketAbortsTheSend) {
  Write("E.BIN", "abc");
  partner.Start([&](char type, int seq, const std::string&) -> std::vector<std::string> {
    if (type == 'S') return {Packet('Y', seq, kPartnerInit)};
    return {Packet('E', seq, "Disk full")};
  });
  EXPECT_EQ(Send("E.BIN"), KermitStatus::kAborted);
  EXPECT_EQ(ScreenRow(24).substr(0, 9), "Disk full");
  EXPECT_EQ(ScreenRow(23).substr(0, 6), "VIRHE:");
}

// ALT-X in a windowed get of long packets: the server had more of the window on its way
// than the drain before the Finish saw, and it comes ahead of the Finish's acknowledgement
// (in the CRC of the transfer, the Finish being back to the one-character check). The
// server acknowledges the first Finish and leaves; it answers none sent after it.
TEST_F(TransferTest, TheFinishAfterAnInterruptedWindowReadsPastTheRestOfTheWindow) {
  kermitParams.extended = true;
  kermitParams.longPackets = true;
  kermitParams.window = 31;
  kermitParams.blockCheck = 3;
  kermitParams.timeOutMs = 1000;  // each Finish sent again after the first one costs this
  std::string leftovers;
  for (int seq = 40; seq < 44; seq++) {
    static uint8_t wire[kKermitMaxWire];
    const size_t n =
        BuildPacket('D', seq, KermitData(std::string(3000, char('A' + seq % 26))), wire);
    leftovers.append(reinterpret_cast<const char*>(wire), n);
  }
  bool served = true;
  partner.Start([&](char type, int seq, const std::string&) -> std::vector<std::string> {
    if (type != 'G' || !served) return {};
    served = false;
    return {leftovers, Packet('Y', seq, "")};
  });
  KermitStatus status = KermitStatus(99);
  FinishServer(status);
  EXPECT_EQ(status, KermitStatus::kOk);
  EXPECT_EQ(partner.Log(), (std::vector<std::string>{"G0"})) << "one Finish, acknowledged";
}

TEST_F(TransferTest, RepeatedPacketsAreAcknowledgedAgainAndWrittenOnce) {
  // A partner whose Send-Init stops at QBIN is answered with the classic seven characters.
  const std::string ours = "~* @-#Y";
  std::vector<std::string> acks;
  int sendInits = 0, dataAt2 = 0;
  partner.Start([&](char type, int seq, const std::string& field) -> std::vector<std::string> {
    if (type == 'I') return {Packet('Y', 0, kPartnerInit)};
    if (type == 'R') return {Packet('S', 0, kPartnerInit)};
    if (type != 'Y') return {};
    acks.push_back(std::to_string(seq) + ":" + field);
    // Our acknowledgement of the Send-Init is answered by the Send-Init once more, the
    // first data packet comes twice, then the rest.
    if (seq == 0)
      return {++sendInits == 1 ? Packet('S', 0, kPartnerInit) : Packet('F', 1, "TWICE.TXT")};
    if (seq == 1) return {Packet('D', 2, "abc")};
    if (seq == 2) return {++dataAt2 == 1 ? Packet('D', 2, "abc") : Packet('D', 3, "def")};
    if (seq == 3) return {Packet('Z', 4, "")};
    if (seq == 4) return {Packet('B', 5, "")};
    return {};
  });
  KermitStatus status = KermitStatus(99);
  ReceiveFromServer(KermitState::kInitialize, ShortStr("TWICE.TXT"), ShortStr("*.*"), status);
  partner.Stop();
  EXPECT_EQ(status, KermitStatus::kOk);
  EXPECT_EQ(Read("TWICE.TXT"), "abcdef");
  ASSERT_GE(acks.size(), 3u);
  EXPECT_EQ(acks[0], "0:" + ours);
  EXPECT_EQ(acks[1], "0:" + ours) << "the repeated Send-Init is acknowledged with ours again";
  EXPECT_EQ(std::count(acks.begin(), acks.end(), "2:"), 2) << "the repeated data packet, twice";
}

TEST_F(TransferTest, TheHundredAndFourthRecordedFileEndsTheReceive) {
  transferState.recordReceivedNames = true;
  ClearNameList();
  int files = 0;
  partner.Start([&](char type, int seq, const std::string&) -> std::vector<std::string> {
    if (type == 'I') return {Packet('Y', 0, kPartnerInit)};
    if (type == 'R') return {Packet('S', 0, kPartnerInit)};
    if (type != 'Y') return {};
    // After the Send-Init: a file header, then its end, file after file.
    const int next = (seq + 1) % 64;
    if (seq % 2 == 0) {
      char name[24];
      std::snprintf(name, sizeof name, "F%03d.TXT", ++files);
      return {Packet('F', next, name)};
    }
    return {Packet('Z', next, "")};
  });
  KermitStatus status = KermitStatus(99);
  ReceiveFromServer(KermitState::kInitialize, ShortStr("*.TXT"), ShortStr("*.*"), status);
  partner.Stop();
  EXPECT_EQ(status, KermitStatus::kAborted);
  EXPECT_EQ(int16_t(savedState.nameListCount), 104);
  EXPECT_EQ(savedState.nameList[103].str(), "F104.TXT");
  EXPECT_TRUE(fs::exists(dir / "F104.TXT"));
  EXPECT_FALSE(fs::exists(dir / "F105.TXT"));
}

}  // namespace

namespace {

TEST_F(TransferTest, OnlyTheFailedNamesStayInTheList) {
  ClearNameList();
  for (const char* name : {"A.BIN", "B.BIN", "C.BIN"}) AppendToNameList(ShortStr(name));
  RewindNameList();
  transferState.counts = TransferCounts{3, 0, 0};
  FinishFile(KermitStatus::kOk, true);
  FinishFile(KermitStatus::kAborted, true);  // the notice waits for ESC, which the script gives
  EXPECT_NE(ScreenRow(25).find("EI ONNISTUNUT!"), std::string::npos);
  EXPECT_EQ(lastKey, kKeyEsc);
  FinishFile(KermitStatus::kOk, true);
  EXPECT_EQ(int16_t(savedState.nameListCount), 1);
  EXPECT_EQ(savedState.nameList[0].str(), "B.BIN");
  EXPECT_EQ(transferState.counts.transferred, 2);
  EXPECT_EQ(transferState.counts.failed, 1);
  // ALT-X ends without the notice.
  ClearToEol(1, 25);
  FinishFile(KermitStatus::kAltX, true);
  EXPECT_EQ(lastKey, kKeyAltX);
  EXPECT_EQ(ScreenRow(25).find("EI ONNISTUNUT!"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(TransferTest, APartnerThatStopsBeforeCapasGetsTheClassicPacketsByteForByte) {
  // CHKT 3 and REPT "~" in nine characters: still the single-character check, no repeat
  // counts, no attributes, one packet at a time.
  const std::string data = std::string(300, 'K') + "#~&";
  Write("OLD.BIN", data);
  std::vector<std::string> fields;
  partner.Start([&](char type, int seq, const std::string& field) -> std::vector<std::string> {
    fields.push_back(std::string(1, type) + field);
    if (type == 'S') return {Packet('Y', seq, "~* @-#Y3~")};
    return {Packet('Y', seq, "")};
  });
  EXPECT_EQ(Send("OLD.BIN"), KermitStatus::kOk);
  partner.Stop();
  // Each field as the classic encoder fills it: 86 and more plain characters a packet, the
  // last with "#" prefixed and "~" and "&" as they are; a type-3 check would leave two
  // more characters in every field read as type 1.
  ASSERT_EQ(fields.size(), 1 + 1 + 4 + 1 + 1u);
  EXPECT_EQ(fields[1], "FOLD.BIN");
  EXPECT_EQ(fields[2], "D" + std::string(86, 'K'));
  EXPECT_EQ(fields[5], "D" + std::string(300 - 3 * 86, 'K') + "##~&");
  EXPECT_EQ(fields[6], "Z");
  EXPECT_EQ(fields[7], "B");
}

// Our side fails the file the server sends (it cannot be made, or the disk fills up): the
// server is told in an error packet with the reason, which the screen shows too.
TEST_F(TransferTest, AReceiveOurSideCannotCompleteSendsTheReasonInAnErrorPacket) {
  struct Case {
    const char* name;
    const char* reason;
    bool diskFull;
  } cases[] = {
      {"TAKEN.TXT", "TAKEN.TXT: ei voitu luoda, p\x84\x84sy kielletty (IO-virhe 5)", false},
      {"BIG.BIN", "BIG.BIN: kirjoitus ei onnistunut, levy on t\x84ynn\x84 (IO-virhe 240)", true},
  };
  fs::create_directory(dir / "TAKEN.TXT");  // a directory stands where the file would go
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string errorData;
    int acks = 0;
    partner.stop = false;
    partner.log.clear();
    partner.Start([&](char type, int seq, const std::string& field) -> std::vector<std::string> {
      if (type == 'I') return {Packet('Y', 0, kPartnerInit)};
      if (type == 'R') return {Packet('S', 0, kPartnerInit)};
      if (type == 'E') errorData = Decoded(field);
      if (type != 'Y') return {};
      // The file header, then data packets for as long as they are acknowledged.
      if (++acks == 1) return {Packet('F', 1, c.name)};
      return {Packet('D', (seq + 1) % 64, std::string(86, 'x'))};
    });
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    if (c.diskFull) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit low = {5000, old.rlim_max};
      setrlimit(RLIMIT_FSIZE, &low);
    }
    KermitStatus status = KermitStatus(99);
    ReceiveFromServer(KermitState::kInitialize, ShortStr(c.name), ShortStr("*.*"), status);
    setrlimit(RLIMIT_FSIZE, &old);
    if (transferState.fileOpen) FinishFile(status, false);
    // The partner reads what came before it is stopped.
    WaitUntil([&] {
      const std::vector<std::string> log = partner.Log();
      return !log.empty() && log.back()[0] == 'E';
    });
    partner.Stop();
    EXPECT_EQ(status, KermitStatus::kAborted);
    EXPECT_EQ(errorData, c.reason);
    EXPECT_EQ(ScreenRow(23), "VIRHE:");
    EXPECT_EQ(ScreenRow(24), c.reason);
    ASSERT_FALSE(partner.Log().empty());
    EXPECT_EQ(partner.Log().back()[0], 'E') << "the error packet is the last word";
  }
}

}  // namespace

namespace {

// A sender with a window of 8, played by the test as C-Kermit behaves: it sends while the
// window has room, sends a packet again when it is NAKed, and gives the transfer up with
// "NAK out of window" when a NAK comes for one of the packets just below its window,
// already acknowledged. The line between can swap two of its data packets, damage or drop
// one, lose an acknowledgement of ours, and holds back each NAK of ours behind our next
// packet (or until it falls quiet).
struct WindowedSender {
  enum Fault { kPass, kSwap, kDamage, kDrop };
  static constexpr int kWindow = 8, kFirst = 2;  // D packets from seq 2
  std::vector<std::string> fields;
  std::function<Fault(int index, int attempt)> fault = [](int, int) { return kPass; };
  std::vector<int> lostAcks;   // the data packets whose first acknowledgement the line loses
  bool copyAfterEnd = false;   // a copy of the last data packet follows our ACK of Z
  int resendAfterQuietMs = 0;  // its own time-out for the oldest packet (0: none)

  int bottom = 0, next = 0;
  std::vector<int> attempts;
  std::vector<bool> acked;
  std::string heldNak;
  std::vector<int> naks;  // the data packets our NAKs asked for
  bool gaveUp = false;
  std::chrono::steady_clock::time_point lastHeard = std::chrono::steady_clock::now();

  explicit WindowedSender(int packets) : attempts(size_t(packets)), acked(size_t(packets)) {
    for (int i = 0; i < packets; i++) {
      std::string field;
      for (int k = 0; k < 80; k++) field += char('a' + (i + k) % 26);
      fields.push_back(field);
    }
  }
  int Seq(int index) const { return (kFirst + index) % 64; }
  std::string Data() const {
    std::string all;
    for (const std::string& f : fields) all += f;
    return all;
  }
  int Resent() const {
    int sent = 0;
    for (int a : attempts) sent += a;
    return sent - int(fields.size());
  }
  // Data packet index goes (again) onto out, through the line.
  void SendData(int index, std::vector<std::string>& out, std::string& swapped) {
    std::string packet = Packet('D', Seq(index), fields[size_t(index)]);
    switch (fault(index, attempts[size_t(index)]++)) {
      case kDrop: return;
      case kDamage: packet[4] ^= 2; break;
      case kSwap: swapped = packet; return;
      case kPass: break;
    }
    out.push_back(packet);
    if (!swapped.empty()) out.push_back(std::exchange(swapped, std::string()));
  }
  void Fill(std::vector<std::string>& out) {
    std::string swapped;
    while (next - bottom < kWindow && next < int(fields.size())) SendData(next++, out, swapped);
    if (!swapped.empty()) out.push_back(swapped);
    if (bottom == int(fields.size())) out.push_back(Packet('Z', Seq(bottom), ""));
  }
  // Our answer to data packet seq (type Y or N), as the sender takes it.
  void Answer(char type, int seq, std::vector<std::string>& out) {
    int index = -1;
    for (int i = std::max(0, bottom - kWindow); i < next; i++)
      if (Seq(i) == seq) index = i;
    if (type == 'Y' && index >= bottom) {
      acked[size_t(index)] = true;
      while (bottom < next && acked[size_t(bottom)]) bottom++;
      Fill(out);
    } else if (type == 'N' && index >= 0) {
      naks.push_back(index);
      if (index < bottom) {
        gaveUp = true;
        out.push_back(Packet('E', Seq(next), "NAK out of window"));
      } else {
        std::string swapped;
        SendData(index, out, swapped);
      }
    }
  }
  void ReleaseNak(std::vector<std::string>& out) {
    if (heldNak.empty()) return;
    const std::string nak = std::exchange(heldNak, std::string());
    Answer('N', uint8_t(nak[2]) - 32, out);
  }
  std::vector<std::string> operator()(char type, int seq, const std::string&) {
    lastHeard = std::chrono::steady_clock::now();
    std::vector<std::string> out;
    if (gaveUp) return out;
    if (type == 'I') return {Packet('Y', 0, kInit)};
    if (type == 'R') return {Packet('S', 0, kInit)};
    if (type == 'N') {
      // One NAK is held back at a time; the next of ours goes ahead of it.
      if (heldNak.empty()) {
        heldNak = Packet('N', seq, "");
        return out;
      }
      Answer('N', seq, out);
      ReleaseNak(out);
      return out;
    }
    if (type != 'Y') return out;
    for (auto lost = lostAcks.begin(); lost != lostAcks.end(); ++lost)
      if (Seq(*lost) == seq && *lost < next) {
        lostAcks.erase(lost);
        return out;
      }
    if (seq == 0) return {Packet('F', 1, "WIN.TXT")};
    if (seq == 1)
      Fill(out);
    else if (bottom == int(fields.size()) && seq == Seq(bottom)) {
      if (copyAfterEnd) out.push_back(Packet('D', Seq(bottom - 1), fields.back()));
      out.push_back(Packet('B', Seq(bottom + 1), ""));
    } else {
      Answer('Y', seq, out);
    }
    ReleaseNak(out);
    return out;
  }
  std::vector<std::string> Quiet() {
    std::vector<std::string> out;
    if (gaveUp) return out;
    ReleaseNak(out);
    const auto quietFor = std::chrono::steady_clock::now() - lastHeard;
    if (resendAfterQuietMs > 0 && bottom < next &&
        quietFor > std::chrono::milliseconds(resendAfterQuietMs)) {
      lastHeard = std::chrono::steady_clock::now();
      std::string swapped;
      SendData(bottom, out, swapped);
    }
    return out;
  }
  // Windows, the single-character check, a time-out of 1 second.
  static constexpr const char* kInit = "~! @-#Y1~$(";
};

// A line that swaps, damages or drops data packets, or loses acknowledgements, costs the
// windowed receive no more than the packets it lost: no NAK goes for a packet that is
// only late, none reaches the sender after the packet's acknowledgement (which would
// make it give the transfer up), and one packet sent again brings every acknowledgement
// the sender lacks.
TEST_F(TransferTest, AWindowAsksOnlyForWhatTheLineLost) {
  using S = WindowedSender;
  auto once = [](int index, S::Fault f) {
    return [=](int i, int attempt) { return i == index && attempt == 0 ? f : S::kPass; };
  };
  struct Case {
    const char* what;
    std::function<void(S&)> line;
    std::vector<int> naks;  // the data packets our NAKs ask for, in order
    int resent;             // data packets the sender sends again
  } cases[] = {
      {"two data packets swapped", [&](S& s) { s.fault = once(1, S::kSwap); }, {}, 0},
      {"a damaged packet that overtook the one before it",
       [](S& s) {
         s.fault = [](int i, int a) {
           return a > 0 ? S::kPass : i == 3 ? S::kSwap : i == 4 ? S::kDamage : S::kPass;
         };
       },
       {4},
       1},
      {"a packet lost", [&](S& s) { s.fault = once(5, S::kDrop); }, {5}, 1},
      {"a copy of the last data packet after the end of file",
       [](S& s) { s.copyAfterEnd = true; },
       {},
       0},
      // The sender's own time-out (before our second) sends the oldest again.
      {"the last packet lost, sent again by the sender",
       [&](S& s) {
         s.fault = once(11, S::kDrop);
         s.resendAfterQuietMs = 1500;
       },
       {},
       1},
      {"acknowledgements of the last window lost",
       [](S& s) {
         s.lostAcks = {6, 8, 9, 11};
         s.resendAfterQuietMs = 300;
       },
       {},
       1},
      // A sender without a time-out of its own is asked for it after the second of ours.
      {"the last packet lost, asked for", [&](S& s) { s.fault = once(11, S::kDrop); }, {11}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S sender(12);
    c.line(sender);
    fs::remove(dir / "WIN.TXT");
    partner.stop = false;
    partner.log.clear();
    partner.quiet = [&] { return sender.Quiet(); };
    partner.Start(
        [&](char type, int seq, const std::string& field) { return sender(type, seq, field); });
    KermitStatus status = KermitStatus(99);
    ReceiveFromServer(KermitState::kInitialize, ShortStr("WIN.TXT"), ShortStr("*.*"), status);
    partner.Stop();
    EXPECT_EQ(status, KermitStatus::kOk);
    EXPECT_FALSE(sender.gaveUp) << "a NAK came for a packet already acknowledged";
    EXPECT_EQ(sender.naks, c.naks);
    EXPECT_EQ(sender.Resent(), c.resent);
    EXPECT_EQ(Read("WIN.TXT"), sender.Data());
  }
}

}  // namespace
