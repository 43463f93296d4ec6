// tcp: and telnet: lines against a small server of the test's own on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "pty_host.h"
#include "serial/port/telnet.h"

using namespace std::string_literals;
namespace {

struct Server {
  int listener = -1;
  int conn = -1;
  uint16_t port = 0;

  explicit Server(uint16_t wanted = 0) { Listen(wanted); }
  // A port held but not listened on: connections to it are refused, and no other program
  // can take it before StartListening.
  struct Refusing {};
  explicit Server(Refusing) { Listen(0, false); }
  void StartListening() { listen(listener, 4); }
  ~Server() {
    if (conn >= 0) close(conn);
    if (listener >= 0) close(listener);
  }
  bool Listen(uint16_t wanted, bool listening = true) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(wanted);
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    if (listening) listen(listener, 4);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return true;
  }
  bool Accept(int ms = 5000) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    if (conn >= 0) close(conn);
    conn = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    return conn >= 0;
  }
  void Send(const std::string& s) {
    ASSERT_EQ(send(conn, s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size()));
  }
  std::string Receive(size_t count, int ms = 3000) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd p{conn, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[4096];
      ssize_t n = recv(conn, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    return got;
  }
  void Hangup() {
    close(conn);
    conn = -1;
  }
};

std::string Iac(uint8_t verb, uint8_t option) { return {char(0xFF), char(verb), char(option)}; }

TEST(TelnetLine, NegotiatesCarriesDataAndBreaksAndComesBack) {
  using namespace telnet;
  Server server;
  InstallOn("telnet:127.0.0.1:" + std::to_string(server.port));
  ASSERT_TRUE(server.Accept());
  std::string greeting = server.Receive(12);
  EXPECT_EQ(greeting, Iac(WILL, kBinary) + Iac(DO, kBinary) + Iac(WILL, kSuppressGoAhead) +
                          Iac(DO, kSuppressGoAhead));
  ASSERT_TRUE(WaitUntil(SerialLineUp));

  // Agreement to what we offered needs no answer; echo is accepted, the rest refused.
  server.Send(Iac(DO, kBinary) + Iac(WILL, kBinary) + Iac(DO, kSuppressGoAhead) +
              Iac(WILL, kSuppressGoAhead) + Iac(WILL, kEcho) + Iac(DO, 24) + Iac(WILL, 31) +
              "\xFF\xFA\x18\x01\xFF\xF0" + "a\xFF\xFF" + "b\r\n");
  EXPECT_EQ(server.Receive(9), Iac(DO, kEcho) + Iac(WONT, 24) + Iac(DONT, 31));
  EXPECT_EQ(TakeAll(5),
            "a\xFF"
            "b\r\n");

  SerialSetLine(9600, 8, 1, 'N');
  for (uint8_t b : {uint8_t(0xFF), uint8_t('x'), uint8_t('\r')}) SerialSendByte(b);
  EXPECT_EQ(server.Receive(4), "\xFF\xFFx\r");  // binary: a CR goes alone
  SerialSendBreak(0);
  EXPECT_EQ(server.Receive(2), "\xFF\xF3");

  ShortStr news;
  while (SerialLineNews(news)) {}
  server.Send("\x13");  // the host holds us, then vanishes
  ASSERT_TRUE(WaitUntil([] { return hostXoff == 1; }));
  server.Hangup();
  ASSERT_TRUE(WaitUntil([] { return !SerialLineUp(); }));
  ASSERT_TRUE(SerialLineNews(news));
  EXPECT_NE(news.str().find("poikki"), std::string::npos) << news.str();
  SerialSendByte('z');  // dropped, not queued for later

  ASSERT_TRUE(server.Accept(4000));  // tried again within 2 seconds
  EXPECT_EQ(server.Receive(12).size(), 12u);
  ASSERT_TRUE(WaitUntil(SerialLineUp));
  ASSERT_TRUE(SerialLineNews(news));
  EXPECT_NE(news.str().find("taas auki"), std::string::npos) << news.str();
  EXPECT_EQ(hostXoff, 0);  // a new connection starts free
  server.Send("back");
  EXPECT_EQ(TakeAll(5).substr(0, 5),
            "\x13"
            "back");  // the old XOFF still in the ring, then news
  SerialSendByte('y');
  EXPECT_EQ(server.Receive(1), "y");
  SerialUninstall();
}

TEST(TelnetLine, WithoutBinaryACarriageReturnTravelsAsCrNul) {
  using namespace telnet;
  Server server;
  SerialSetLine(9600, 8, 1, 'N');
  InstallOn("telnet:127.0.0.1:" + std::to_string(server.port));
  ASSERT_TRUE(server.Accept());
  server.Receive(12);
  server.Send(Iac(DONT, kBinary) + Iac(WONT, kBinary) + "a\r\0b"s);
  EXPECT_EQ(TakeAll(3), "a\rb");
  ASSERT_TRUE(WaitUntil(SerialLineUp));
  SerialSendByte('\r');
  EXPECT_EQ(server.Receive(2), "\r\0"s);
  SerialUninstall();
}

TEST(TcpLine, RawBytesAndSevenBitParityInSoftware) {
  Server server;
  InstallOn("tcp:127.0.0.1:" + std::to_string(server.port));
  ASSERT_TRUE(server.Accept());
  ASSERT_TRUE(WaitUntil(SerialLineUp));
  SerialSetLine(9600, 8, 1, 'N');
  server.Send("\xFF\x00\xC1"s);
  EXPECT_EQ(TakeAll(3), "\xFF\x00\xC1"s);
  SerialSendByte(0xFF);
  EXPECT_EQ(server.Receive(1), "\xFF");
  // A 7-bit line with even parity, as a port would make it: bit 7 stripped on receive,
  // the parity bit made on transmit.
  SerialSetLine(9600, 7, 1, 'E');
  server.Send("\xC1");
  EXPECT_EQ(TakeAll(1), "\x41");
  SerialSendByte('C');  // 43h has three ones: the parity bit is set
  EXPECT_EQ(server.Receive(1), "\xC3");
  const uint8_t block[] = {'A', 'C', 0xC3, '\r'};  // one by one: each its own parity bit
  SerialSendBytes(block, sizeof block);
  EXPECT_EQ(server.Receive(4), "\x41\xC3\xC3\x8D");
  SerialUninstall();
}

TEST(TcpLine, RefusedAtStartThenUpWhenTheServerComes) {
  Server server{Server::Refusing{}};
  SerialSetLine(9600, 8, 1, 'N');
  InstallOn("tcp:127.0.0.1:" + std::to_string(server.port));
  ShortStr news;
  ASSERT_TRUE(WaitUntil([&] { return SerialLineNews(news); }));
  EXPECT_NE(news.str().find("yhteys torjuttiin"), std::string::npos) << news.str();
  EXPECT_FALSE(SerialLineUp());
  SerialSendByte('a');  // dropped without a wait
  server.StartListening();
  ASSERT_TRUE(server.Accept(5000));
  ASSERT_TRUE(WaitUntil(SerialLineUp));
  SerialSendByte('b');
  EXPECT_EQ(server.Receive(1), "b");
  SerialUninstall();
}

TEST(TcpLine, AfterTheConnectionCameBackAWaitStillWakesOnItsBytes) {
  // The new connection most likely has the old one's descriptor number.
  Server server;
  SerialSetLine(9600, 8, 1, 'N');
  InstallOn("tcp:127.0.0.1:" + std::to_string(server.port));
  ASSERT_TRUE(server.Accept(5000));
  ASSERT_TRUE(WaitUntil(SerialLineUp));
  server.Send("one");
  EXPECT_EQ(TakeListening(3), "one");
  server.Hangup();
  ShortStr news;
  // Taking bytes outside a wait hands the line back to the thread, which sees the end.
  uint8_t b;
  ASSERT_TRUE(WaitUntil([&] { return !SerialTakeByte(b) && !SerialLineUp(); }));
  ASSERT_TRUE(server.Accept(5000));
  ASSERT_TRUE(WaitUntil(SerialLineUp));
  while (SerialLineNews(news)) {}
  SerialListen(true);
  DrainWake();
  server.Send("two");
  pollfd p{WakeFd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 3000), 1);
  SerialListen(false);
  EXPECT_EQ(TakeListening(3), "two");
  SerialUninstall();
}

}  // namespace
