// The transactions over a kernel pty against a partner played by the test: the cases a
// well-behaved C-Kermit never shows (a NAK that acknowledges, repeated packets, the 104th
// recorded file).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../serial/pty_host.h"
#include "partner_packet.h"
#include "core/conversion.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "kermit/commands.h"
#include "kermit/packet.h"
#include "kermit/scripted.h"
#include "kermit/transfer.h"
#include "localfiles/file_ops.h"
#include "localfiles/name_list.h"
#include "platform/keys.h"

namespace {

namespace fs = std::filesystem;

const std::string kPartnerInit = "~* @-#Y";

// The partner on the pty's master side: every packet we send is logged as type and
// number and answered with what the script returns.
struct Partner {
  using Script = std::function<std::vector<std::string>(char type, int seq, const std::string& data)>;
  PtyHost pty;
  const std::string& slave = pty.slavePath;
  Script script;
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
      in += pty.ReadSome(20);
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
    dir = fs::temp_directory_path() / ("zanto-kermit-" + std::to_string(getpid()) + "-" +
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
    const size_t n = BuildPacket('D', seq, KermitData(std::string(3000, char('A' + seq % 26))), wire);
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
    if (seq == 0) return {++sendInits == 1 ? Packet('S', 0, kPartnerInit) : Packet('F', 1, "TWICE.TXT")};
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
