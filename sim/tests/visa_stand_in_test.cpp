// The stand-in VISA library against the simulated oscilloscope, through the eight operations.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "shared_sim.hpp"

namespace {

constexpr const char *kIdentity = "Varnelo,SimScope 4000,SIM0001,1.0";

class VisaStandIn : public SharedSim {
protected:
    static std::string WithPort(const char *format) {
        char name[256];
        std::snprintf(name, sizeof name, format, static_cast<unsigned>(sim_->Port()));
        return name;
    }
};

// A loopback port that nothing listens on, held bound so that no one else takes it meanwhile.
class ClosedPort {
public:
    ClosedPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~ClosedPort() { close(fd_); }
    unsigned Port() const { return port_; }

private:
    int fd_;
    unsigned port_ = 0;
};

ViStatus OpenStatus(const std::string &name) {
    ViSession rm = 0;
    ViSession vi = 0;
    Visa().openDefaultRM(&rm);
    const ViStatus status = Visa().open(rm, name.c_str(), VI_NULL, 0, &vi);
    Visa().close(rm);
    return status;
}

TEST_F(VisaStandIn, OpensSocketResourcesWrittenInAnyLetterCase) {
    for (const char *format :
         {"TCPIP0::127.0.0.1::%u::SOCKET", "tcpip::localhost::%u::socket", "TCPIP12::127.0.0.1::%u::Socket"}) {
        Session s(WithPort(format));
        EXPECT_EQ(s.OpenStatus(), VI_SUCCESS) << format;
        EXPECT_NE(s.Vi(), 0u) << format;
        EXPECT_EQ(s.Query("*IDN?"), kIdentity) << format;
    }
}

TEST_F(VisaStandIn, RefusesMalformedResourceNames) {
    for (const char *name :
         {"", "TCPIP0::127.0.0.1::SOCKET", "TCPIP0::127.0.0.1::x5025::SOCKET", "TCPIP0::127.0.0.1::70000::SOCKET",
          "TCPIP0::127.0.0.1::0::SOCKET", "TCPIPX::127.0.0.1::5025::SOCKET", "TCPIP0::::5025::SOCKET",
          "GPIB0::12::INSTR", "TCPIP0::127.0.0.1::5025::SOCKET::x", "TCPIP0:127.0.0.1:5025:SOCKET"}) {
        EXPECT_EQ(OpenStatus(name), VI_ERROR_INV_RSRC_NAME) << name;
    }
}

TEST_F(VisaStandIn, UnreachableInstrumentIsNotFound) {
    const ClosedPort closed;
    EXPECT_EQ(OpenStatus("TCPIP0::127.0.0.1::" + std::to_string(closed.Port()) + "::SOCKET"), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(OpenStatus("TCPIP0::127.0.0.1::inst0::INSTR"), VI_ERROR_RSRC_NFOUND);
}

TEST_F(VisaStandIn, UnknownSessionsAreInvalidObjects) {
    const ViSession bogus = 0xDEADu;
    unsigned char buf[8] = {};
    ViUInt32 n = 0;
    ViSession vi = 0;
    EXPECT_EQ(Visa().open(bogus, WithPort("TCPIP0::127.0.0.1::%u::SOCKET").c_str(), VI_NULL, 0, &vi),
              VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Visa().close(bogus), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Visa().setAttribute(bogus, VI_ATTR_TMO_VALUE, 100), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Visa().setBuf(bogus, VI_READ_BUF, 1024), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Visa().clear(bogus), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Visa().write(bogus, buf, 1, &n), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Visa().read(bogus, buf, 1, &n), VI_ERROR_INV_OBJECT);

    Session s(sim_->Resource());
    ASSERT_EQ(s.OpenStatus(), VI_SUCCESS);
    // An instrument session is no resource manager to open through.
    EXPECT_EQ(Visa().open(s.Vi(), sim_->Resource().c_str(), VI_NULL, 0, &vi), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Visa().setAttribute(s.Vi(), 0x3FFF0001u, 1), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(Visa().setAttribute(s.Rm(), VI_ATTR_TMO_VALUE, 1), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(Visa().setBuf(s.Vi(), VI_READ_BUF, 1024), VI_SUCCESS);
    EXPECT_EQ(Visa().setBuf(s.Vi(), VI_WRITE_BUF, 1024), VI_SUCCESS);
}

TEST_F(VisaStandIn, ClosingAResourceManagerClosesItsSessionsOnly) {
    Session first(sim_->Resource());
    ASSERT_EQ(first.OpenStatus(), VI_SUCCESS);
    ViSession rm = 0;
    ViSession vi = 0;
    ASSERT_EQ(Visa().openDefaultRM(&rm), VI_SUCCESS);
    EXPECT_NE(rm, first.Rm());
    ASSERT_EQ(Visa().open(rm, sim_->Resource().c_str(), VI_NULL, 0, &vi), VI_SUCCESS);
    EXPECT_EQ(Visa().close(rm), VI_SUCCESS);
    ViUInt32 n = 0;
    EXPECT_EQ(Visa().write(vi, reinterpret_cast<const unsigned char *>("*IDN?\n"), 6, &n), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Visa().close(vi), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Visa().close(rm), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(first.Query("*IDN?"), kIdentity);
}

TEST_F(VisaStandIn, TextReadEndsAtTheTerminationCharacter) {
    Session s(sim_->Resource());
    ASSERT_EQ(s.Send("*IDN?"), VI_SUCCESS);
    const auto r = s.ReadUpTo(1024);
    EXPECT_EQ(r.status, VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(r.bytes, std::string(kIdentity) + "\n");
}

TEST_F(VisaStandIn, ReadEndsAtItsCountAndKeepsTheRestForTheNextRead) {
    Session s(sim_->Resource());
    ASSERT_EQ(s.Send("*IDN?\n*IDN?"), VI_SUCCESS);  // two replies back to back
    const auto head = s.ReadUpTo(10);
    EXPECT_EQ(head.status, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(head.bytes, std::string(kIdentity).substr(0, 10));
    const auto rest = s.ReadUpTo(1024);
    EXPECT_EQ(rest.status, VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(rest.bytes, std::string(kIdentity).substr(10) + "\n");
    const auto second = s.ReadUpTo(1024);
    EXPECT_EQ(second.status, VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(second.bytes, std::string(kIdentity) + "\n");
}

TEST_F(VisaStandIn, ReadWithoutReplyTimesOut) {
    Session s(sim_->Resource());
    s.Timeout(150);
    ASSERT_EQ(s.Send(":NOSUCH:COMMand?"), VI_SUCCESS);
    const auto r = s.ReadUpTo(1024);
    EXPECT_EQ(r.status, VI_ERROR_TMO);
    EXPECT_EQ(r.bytes.size(), 0u);
}

TEST_F(VisaStandIn, BinaryReadEndsAtEndOrAtItsCount) {
    Session s(sim_->Resource());
    s.Send("*RST");
    s.BinaryMode();
    // Whole reply in one read: the pause after the block's line feed is its END.
    s.Send(":WAVeform:TRACe? C1");
    EXPECT_EQ(s.ReadUpTo(11).bytes, "#9000001000");
    const auto all = s.ReadUpTo(5000);
    EXPECT_EQ(all.status, VI_SUCCESS);
    ASSERT_EQ(all.bytes.size(), 1001u);
    EXPECT_EQ(all.bytes.back(), '\n');
    // Read exactly to the count: no END wait, and the line feed stays for the next read.
    s.Send(":WAVeform:TRACe? C1");
    EXPECT_EQ(s.ReadUpTo(11).status, VI_SUCCESS_MAX_CNT);
    const auto data = s.ReadUpTo(1000);
    EXPECT_EQ(data.status, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(data.bytes, all.bytes.substr(0, 1000));
    const auto last = s.ReadUpTo(1);
    EXPECT_EQ(last.status, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(last.bytes, "\n");
}

TEST_F(VisaStandIn, SuppressedEndLetsAPauseNotEndARead) {
    Session s(sim_->Resource());
    s.Send("*RST");
    Visa().setAttribute(s.Vi(), VI_ATTR_TERMCHAR_EN, 0);  // END suppressed, as in text mode
    s.Timeout(300);
    s.Send(":WAVeform:TRACe? C1");
    const auto r = s.ReadUpTo(5000);
    EXPECT_EQ(r.status, VI_ERROR_TMO);
    EXPECT_EQ(r.bytes.size(), 1012u);  // everything that came, the partial read's bytes included
}

TEST_F(VisaStandIn, LargeBlockReadInSmallPiecesEndsOnlyAtItsEnd) {
    Session s(sim_->Resource());
    s.Send("*RST");
    s.Send(":acq:mdep 1.6e+07");
    s.Timeout(10000);
    s.BinaryMode();
    s.Send(":WAVeform:DATA? C1");
    ASSERT_EQ(s.ReadUpTo(11).bytes, "#9016000000");
    std::size_t total = 0;
    std::size_t shortReads = 0;
    ViStatus status = VI_SUCCESS_MAX_CNT;
    std::vector<unsigned char> chunk(1024);
    while (status == VI_SUCCESS_MAX_CNT) {
        ViUInt32 n = 0;
        status = Visa().read(s.Vi(), chunk.data(), 1024, &n);
        total += n;
        shortReads += n < 1024 ? 1 : 0;
    }
    EXPECT_EQ(status, VI_SUCCESS);
    EXPECT_EQ(total, 16000001u);
    EXPECT_EQ(shortReads, 1u);
    s.Send(":acq:mdep 10000");
}

TEST_F(VisaStandIn, ClearDiscardsPendingOutput) {
    Session s(sim_->Resource());
    s.Timeout(200);
    ASSERT_EQ(s.Send("*IDN?"), VI_SUCCESS);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the reply arrive
    EXPECT_EQ(Visa().clear(s.Vi()), VI_SUCCESS);
    const auto r = s.ReadUpTo(1024);
    EXPECT_EQ(r.status, VI_ERROR_TMO);
    EXPECT_EQ(r.bytes.size(), 0u);
    EXPECT_EQ(s.Query("*IDN?"), kIdentity);
}

TEST_F(VisaStandIn, ClearInTheMiddleOfALongBlockLeavesNothingOfIt) {
    Session s(sim_->Resource());
    s.Send("*RST");
    s.Send(":acq:mdep 4e+06");
    s.Timeout(5000);
    s.BinaryMode();
    s.Send(":WAVeform:DATA? C1");
    EXPECT_EQ(s.ReadUpTo(4096).status, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(Visa().clear(s.Vi()), VI_SUCCESS);
    s.TextMode();
    EXPECT_EQ(s.Query("*IDN?"), kIdentity);
    s.Send(":acq:mdep 10000");
}

// Every setter and query of the library writes its line and then clears twice: once at the start
// of the next call and once more before that call's own command. An instrument that is slow (a
// loaded machine) gets the second clear while it is still busy with the first, and must answer it
// all the same: a clear that goes unanswered costs the whole clear bound and leaves the session
// out of step. The lines between the clears leave no reply, a short one, or a block in flight.
TEST(DeviceClear, ASlowInstrumentAnswersEveryClear) {
    SimProcess slow({"--slow-us", "2000"});
    ASSERT_TRUE(slow.Started());
    Session s(slow.Resource());
    ASSERT_EQ(s.OpenStatus(), VI_SUCCESS);
    constexpr auto kBound = std::chrono::seconds(1);  // far below the 2 s a lost clear waits
    const char *lines[] = {":chan2:scal 0.2",    "*IDN?",           ":WAVeform:TRACe? C1", ":acq:mdep 1e+06",
                           ":WAVeform:DATA? C1", ":acq:mdep 10000", ":chan2:scal 0.5"};
    for (int round = 0; round < 42; ++round) {
        const char *line = lines[round % std::size(lines)];
        ASSERT_EQ(s.Send(line), VI_SUCCESS);
        for (int k = 1; k <= 2; ++k) {
            const auto start = std::chrono::steady_clock::now();
            const ViStatus status = Visa().clear(s.Vi());
            const auto took = std::chrono::steady_clock::now() - start;
            ASSERT_EQ(status, VI_SUCCESS) << "round " << round << " (" << line << "), clear " << k;
            ASSERT_LT(took, kBound) << "round " << round << " (" << line << "), clear " << k;
        }
    }
    EXPECT_EQ(s.Query(":chan2:scal?"), "5.000000E-01");  // the lines were carried out, in order
    EXPECT_EQ(s.Query("*IDN?"), kIdentity);              // and nothing old is left to read
}

// The instrument's side of the clear handshake played by a script on a raw socket, so that a
// late answer comes exactly where a test puts it. Every wait is bounded; a step that finds
// nothing in time leaves its result empty and the host's checks fail.
class ScriptedInstrument {
public:
    explicit ScriptedInstrument(std::function<void(ScriptedInstrument &)> script)
        : listener_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        bind(listener_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<sockaddr *>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this, script = std::move(script)] {
            if (Wait(listener_, POLLIN)) {
                fd_ = accept(listener_, nullptr, nullptr);
                script(*this);
            }
        });
    }
    ~ScriptedInstrument() {
        thread_.join();
        close(fd_);
        close(listener_);
    }
    std::string Resource() const { return "TCPIP0::127.0.0.1::" + std::to_string(port_) + "::SOCKET"; }

    // The host's next urgent byte (a device clear's request); -1 when none came.
    int TakeUrgent() {
        unsigned char byte = 0;
        return Wait(fd_, POLLPRI) && recv(fd_, &byte, 1, MSG_OOB) == 1 ? byte : -1;
    }
    // The host's next command line, without its line feed.
    std::string TakeLine() {
        std::string line;
        char c = 0;
        while (Wait(fd_, POLLIN) && recv(fd_, &c, 1, 0) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }
    void Send(const std::string &bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void SendUrgent(int byte) {
        const auto b = static_cast<unsigned char>(byte);
        ::send(fd_, &b, 1, MSG_OOB | MSG_NOSIGNAL);
    }

private:
    static bool Wait(int fd, short events) {
        pollfd p{fd, events, 0};
        return poll(&p, 1, 5000) == 1 && (p.revents & events) != 0;
    }

    int listener_;
    int fd_ = -1;
    unsigned port_ = 0;
    std::thread thread_;
};

// A clear under a short timeout that the scripted instrument does not answer in time.
void GiveUpOnAClear(Session &s) {
    s.Timeout(100);
    EXPECT_EQ(Visa().clear(s.Vi()), VI_ERROR_TMO);
    s.Timeout(2000);
}

// "*IDN?" gets the reply sent after the late answer, and nothing of the output before it.
void ExpectTheFreshReply(Session &s) {
    ASSERT_EQ(s.Send("*IDN?"), VI_SUCCESS);
    const auto r = s.ReadUpTo(1024);
    EXPECT_EQ(r.status, VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(r.bytes, "fresh reply\n");
}

// A clear that gave up before its answer came: the instrument's old output still arrives before
// that answer, and none of it may be taken for the reply to the next command.
TEST(DeviceClear, OldOutputBeforeALateAnswerIsNotTakenForTheNextReply) {
    ScriptedInstrument instrument([](ScriptedInstrument &i) {
        const int request = i.TakeUrgent();
        EXPECT_EQ(i.TakeLine(), "*IDN?");  // written after the clear gave up
        i.Send("old output\n");
        i.SendUrgent(request);
        i.Send("fresh reply\n");
    });
    Session s(instrument.Resource());
    ASSERT_EQ(s.OpenStatus(), VI_SUCCESS);
    GiveUpOnAClear(s);
    ExpectTheFreshReply(s);
}

// The late answer to an earlier clear does not end a later one: that clear waits for its own
// answer, and the old output between the two is dropped.
TEST(DeviceClear, ALateAnswerDoesNotEndTheNextClear) {
    ScriptedInstrument instrument([](ScriptedInstrument &i) {
        const int first = i.TakeUrgent();
        const int second = i.TakeUrgent();
        EXPECT_NE(first, second);
        i.SendUrgent(first);
        i.Send("old output\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        i.SendUrgent(second);
        EXPECT_EQ(i.TakeLine(), "*IDN?");
        i.Send("fresh reply\n");
    });
    Session s(instrument.Resource());
    ASSERT_EQ(s.OpenStatus(), VI_SUCCESS);
    GiveUpOnAClear(s);
    EXPECT_EQ(Visa().clear(s.Vi()), VI_SUCCESS);
    ExpectTheFreshReply(s);
}

TEST_F(VisaStandIn, ReadTimesOutWithThePartOfABlockThatCame) {
    SimProcess stalling({"--stall-after", "100"});
    ASSERT_TRUE(stalling.Started());
    Session s(stalling.Resource());
    Visa().setAttribute(s.Vi(), VI_ATTR_TERMCHAR_EN, 0);
    s.Timeout(300);
    s.Send(":WAVeform:TRACe? C1");
    const auto r = s.ReadUpTo(5000);
    EXPECT_EQ(r.status, VI_ERROR_TMO);
    EXPECT_EQ(r.bytes.size(), 111u);
    EXPECT_EQ(r.bytes.substr(0, 11), "#9000001000");
    // With END counting, the stall reads as the end of the message instead.
    s.BinaryMode();
    s.Send(":WAVeform:TRACe? C1");
    const auto paused = s.ReadUpTo(5000);
    EXPECT_EQ(paused.status, VI_SUCCESS);
    EXPECT_EQ(paused.bytes.size(), 111u);
}

TEST_F(VisaStandIn, InstrumentThatHungUpGivesConnectionLost) {
    SimProcess leaving;
    ASSERT_TRUE(leaving.Started());
    Session s(leaving.Resource());
    ASSERT_EQ(s.Query("*IDN?"), kIdentity);
    EXPECT_EQ(leaving.Stop(), 0);  // SIGTERM is a clean stop
    EXPECT_EQ(s.ReadUpTo(1024).status, VI_ERROR_CONN_LOST);
    EXPECT_EQ(s.Send("*IDN?"), VI_ERROR_CONN_LOST);
    EXPECT_EQ(Visa().close(s.Vi()), VI_SUCCESS);
}

TEST_F(VisaStandIn, WriteToAnInstrumentThatHungUpFailsAtOnce) {
    SimProcess leaving;
    ASSERT_TRUE(leaving.Started());
    Session s(leaving.Resource());
    ASSERT_EQ(s.Query("*IDN?"), kIdentity);
    leaving.Stop();
    EXPECT_EQ(s.Send("*IDN?"), VI_ERROR_CONN_LOST);
}

}  // namespace
