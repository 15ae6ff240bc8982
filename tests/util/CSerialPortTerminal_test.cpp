// The serial port on its terminal path, driven on a pseudo-terminal pair: the port opens the slave side, the
// test plays the device on the master side.
#include "tests/support/Failures.h"
#include "util/CSerialPort.h"
#include "util/IOException.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/filename.h>

using testsupport::failure;
using zelutil::CSerialPort;
using zelutil::IOException;

namespace {

// Descriptors of this process that name the file.
int descriptorsOn(const std::string& path)
{
    // Walks /proc/self/fd and compares each link target with path. The directory's own descriptor
    // points into /proc and never matches. Returns -1 when the folder cannot be opened.
    int count = 0;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    while (dirent* entry = readdir(folder)) {
        // readlink adds no terminator. Zero-filling the buffer and reading one byte less keeps the
        // text null-terminated.
        char target[4096] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0 && path == target)
            ++count;
    }
    closedir(folder);
    return count;
}

// Waits for a state of the line (a safety net against a hang, not a timing check).
bool waitFor(const std::function<bool()>& done)
{
    // The deadline is real time on the steady clock, polled every millisecond, so a stuck
    // condition fails after 20 seconds instead of hanging.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class PseudoTerminal {
public:
    // grantpt and unlockpt must succeed before the slave side can be opened. O_NOCTTY keeps the
    // test process from taking either side as its controlling terminal.
    PseudoTerminal() : master(posix_openpt(O_RDWR | O_NOCTTY))
    {
        EXPECT_GE(master, 0);
        EXPECT_EQ(0, grantpt(master));
        EXPECT_EQ(0, unlockpt(master));
        const char* name = ptsname(master);
        // A null name leaves slave empty; the port is then built with an empty path.
        slave = name ? name : "";
        // A second slave descriptor of our own: the line's input queue and attributes are seen through it.
        probe = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        EXPECT_GE(probe, 0);
    }
    ~PseudoTerminal()
    {
        ::close(probe);
        ::close(master);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    termios attributes() const
    {
        termios t{};
        EXPECT_EQ(0, tcgetattr(probe, &t));
        return t;
    }

    // FIONREAD on the probe counts the bytes waiting in the slave's input queue. The result stays
    // -1 if the ioctl fails.
    int queued() const
    {
        int count = -1;
        ioctl(probe, FIONREAD, &count);
        return count;
    }

    // Bytes written to the master arrive as input on the slave side the port reads.
    void send(const std::vector<unsigned char>& bytes) const
    {
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(master, bytes.data(), bytes.size()));
    }

    int master;
    int probe;
    std::string slave;
};

class SerialTerminalTest : public ::testing::Test {
protected:
    // pty is declared before port, so the slave name exists when the port is built. The port is
    // destroyed first, closing its descriptor while the master is still open.
    PseudoTerminal pty;
    CSerialPort port{pty.slave.c_str()};

    std::string failureText(const std::function<void()>& call)
    {
        const auto error = failure<IOException>(call);
        if (error) {
            // Every IOException raised on this path must carry code -1.
            EXPECT_EQ(-1, error->getCode());
        }
        return error ? error->what() : "";
    }
};

} // namespace

TEST_F(SerialTerminalTest, OpenPutsTheLineInRawModeAndKeepsItsSpeed)
{
    // The line is set to 4800 baud with two stop bits before Open, so each check below must come
    // from Open itself.
    termios before = pty.attributes();
    cfsetispeed(&before, B4800);
    cfsetospeed(&before, B4800);
    before.c_cflag |= CSTOPB;
    ASSERT_EQ(0, tcsetattr(pty.probe, TCSANOW, &before));

    port.Open();
    EXPECT_TRUE(port.isOpen());
    EXPECT_STREQ("serial port", port.getPortType());
    EXPECT_EQ(115200u, port.getBaudRate());
    const termios t = pty.attributes();
    EXPECT_EQ(0u, t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_EQ(0u, t.c_iflag & (ICRNL | INLCR | IXON | ISTRIP | BRKINT));
    EXPECT_EQ(0u, t.c_oflag & OPOST);
    EXPECT_EQ(static_cast<tcflag_t>(CS8), t.c_cflag & CSIZE);
    EXPECT_EQ(static_cast<tcflag_t>(CREAD | HUPCL | CLOCAL), t.c_cflag & (CREAD | HUPCL | CLOCAL));
    EXPECT_EQ(0u, t.c_cflag & (PARENB | CSTOPB | CRTSCTS));
    // VMIN 0 with VTIME 20 (tenths of a second) makes a read return whatever arrived within two
    // seconds, possibly nothing.
    EXPECT_EQ(0, t.c_cc[VMIN]);
    EXPECT_EQ(20, t.c_cc[VTIME]);
    // Open leaves the line speed at 4800, while getBaudRate reports 115200.
    EXPECT_EQ(static_cast<speed_t>(B4800), cfgetospeed(&t));
}

TEST_F(SerialTerminalTest, LineSettingsAsATable)
{
    struct Case {
        const char* name;
        std::function<void(CSerialPort&)> set;
        tcflag_t mask;
        tcflag_t before; // set on the line first, so that each case must change it
        tcflag_t expected;
    };
    // A pseudo-terminal pins 8 data bits and clears the parity enable, so the table holds what it can carry: the
    // stop bits and the odd-parity flag.
    const std::vector<Case> cases = {
        {"stop bits 1 two", [](CSerialPort& p) { p.setStopBits(1); }, CSTOPB, 0, CSTOPB},
        {"stop bits 2 one", [](CSerialPort& p) { p.setStopBits(2); }, CSTOPB, CSTOPB, 0},
        {"stop bits 0 one", [](CSerialPort& p) { p.setStopBits(0); }, CSTOPB, CSTOPB, 0},
        {"parity 2 odd", [](CSerialPort& p) { p.setParity(2); }, PARODD, 0, PARODD},
        {"parity 1 even", [](CSerialPort& p) { p.setParity(1); }, PARODD, PARODD, 0},
        {"parity 0 none", [](CSerialPort& p) { p.setParity(0); }, PARODD, PARODD, 0},
        {"parity 7 none", [](CSerialPort& p) { p.setParity(7); }, PARODD, PARODD, 0},
        {"byte size 3 eight", [](CSerialPort& p) { p.setByteSize(3); }, CSIZE, CS8, CS8},
    };
    port.Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        termios t = pty.attributes();
        // The before bits are forced through the probe, so each case's result must come from its
        // setter. Stop bits 1 gives two, while 2 and 0 give one. Parity 2 sets PARODD, and 1, 0
        // and 7 clear it.
        t.c_cflag = (t.c_cflag & ~c.mask) | c.before;
        ASSERT_EQ(0, tcsetattr(pty.probe, TCSANOW, &t));
        c.set(port);
        EXPECT_EQ(c.expected, pty.attributes().c_cflag & c.mask);
    }
}

TEST_F(SerialTerminalTest, BaudRateTable)
{
    const std::pair<unsigned int, speed_t> cases[] = {
        {110, B110},     {150, B150},       {200, B200},       {300, B300},      {600, B600},     {1200, B1200},
        {1800, B1800},   {2400, B2400},     {4800, B4800},     {9600, B9600},    {19200, B19200}, {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {250000, B38400}, {14400, B38400}, {0, B38400},
    };
    port.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        termios t = pty.attributes();
        // Each case starts the line at 1200, so the speed seen afterwards comes from setBaudRate.
        // Rates missing from the table, such as 250000, 14400 and 0, set B38400 on the line, while
        // getBaudRate still echoes the number asked for.
        cfsetospeed(&t, B1200);
        cfsetispeed(&t, B1200);
        ASSERT_EQ(0, tcsetattr(pty.probe, TCSANOW, &t));
        port.setBaudRate(c.first);
        EXPECT_EQ(c.first, port.getBaudRate());
        const termios after = pty.attributes();
        EXPECT_EQ(c.second, cfgetospeed(&after));
        EXPECT_EQ(c.second, cfgetispeed(&after));
    }
}

TEST_F(SerialTerminalTest, ReadGathersBytesThatArriveInTwoPieces)
{
    port.Open();
    pty.send({'a', 'b', 'c'});
    ASSERT_TRUE(waitFor([&] { return pty.queued() == 3; }));
    // The second piece is sent only once the port's first read has taken the first.
    std::thread device([&] {
        if (waitFor([&] { return pty.queued() == 0; }))
            pty.send({'d', 'e', 'f'});
    });
    unsigned char buffer[6] = {};
    const int got = port.Read(buffer, 6);
    device.join();
    EXPECT_EQ(6, got);
    EXPECT_EQ("abcdef", std::string(buffer, buffer + 6));
}

TEST_F(SerialTerminalTest, ReadReturnsWhatArrivedWithinTheLinesTimeout)
{
    port.Open();
    unsigned char buffer[4] = {};
    // Blocking reads that give up after the two-second read control: nothing, then a short piece.
    EXPECT_EQ(0, port.Read(buffer, 4));
    pty.send({0x01, 0x02});
    ASSERT_TRUE(waitFor([&] { return pty.queued() == 2; }));
    // With two bytes queued, Read returns 2 rather than waiting for the four asked for.
    EXPECT_EQ(2, port.Read(buffer, 4));
    EXPECT_EQ(0x02, buffer[1]);
}

TEST_F(SerialTerminalTest, WriteReachesTheOtherSide)
{
    port.Open();
    // The newline and carriage-return bytes come back unchanged, since Open cleared OPOST.
    const unsigned char data[] = {0x10, 0x0A, 0x0D, 0xFF};
    EXPECT_EQ(4, port.Write(data, 4));
    unsigned char received[4] = {};
    ASSERT_EQ(4, ::read(pty.master, received, 4));
    EXPECT_EQ(std::vector<unsigned char>(data, data + 4), std::vector<unsigned char>(received, received + 4));
    // A negative length is refused as a system error would be, sending nothing.
    EXPECT_EQ(-1, port.Write(data, -1));
}

TEST_F(SerialTerminalTest, FlushDiscardsUnreadInputAndBreakAndDrainWork)
{
    port.Open();
    pty.send({1, 2, 3});
    ASSERT_TRUE(waitFor([&] { return pty.queued() == 3; }));
    port.Flush();
    // Flush empties the slave's input queue. The break and drain calls only need to return without
    // throwing.
    EXPECT_EQ(0, pty.queued());
    port.setBreak(true);
    port.setBreak(false);
    port.Drain();
}

TEST_F(SerialTerminalTest, SecondOpenIsRefusedAndTheRateBecomes115200)
{
    port.Open();
    port.setBaudRate(9600);
    EXPECT_EQ("Port already open", failureText([&] { port.Open(); }));
    EXPECT_TRUE(port.isOpen());
    // The failed second Open still resets the reported rate to 115200. The line itself keeps the
    // 9600 set earlier.
    EXPECT_EQ(115200u, port.getBaudRate());
    EXPECT_EQ(static_cast<speed_t>(B9600), [&] {
        const termios t = pty.attributes();
        return cfgetospeed(&t);
    }());
}

TEST_F(SerialTerminalTest, ClosedPortErrors)
{
    struct Case {
        const char* name;
        std::function<void(CSerialPort&)> call;
    };
    const std::vector<Case> cases = {
        {"Flush", [](CSerialPort& p) { p.Flush(); }},
        {"Drain", [](CSerialPort& p) { p.Drain(); }},
        {"setBreak", [](CSerialPort& p) { p.setBreak(true); }},
        {"setBaudRate", [](CSerialPort& p) { p.setBaudRate(9600); }},
        {"setByteSize", [](CSerialPort& p) { p.setByteSize(3); }},
        {"setParity", [](CSerialPort& p) { p.setParity(0); }},
        {"setStopBits", [](CSerialPort& p) { p.setStopBits(0); }},
    };
    CSerialPort never(pty.slave.c_str());
    port.Open();
    port.Close();
    port.Close();
    // A port never opened and a port closed twice behave alike. Every setter throws "Port closed",
    // Read and Write return -1, and setTimeouts returns without throwing.
    for (CSerialPort* closed : {&never, &port}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ("Port closed", failureText([&] { c.call(*closed); }));
        }
        unsigned char byte = 0;
        EXPECT_EQ(-1, closed->Read(&byte, 1));
        EXPECT_EQ(-1, closed->Write(&byte, 1));
        closed->setTimeouts(10, 10);
    }
    // setBaudRate on the closed port stored 9600 before throwing; a new port reports 0.
    EXPECT_EQ(9600u, never.getBaudRate());
}

TEST(SerialTerminalOpenTest, FailuresLeaveNothingOpen)
{
    const std::string file = wxFileName::CreateTempFileName("serial").utf8_string();
    ASSERT_FALSE(file.empty());
    struct Case {
        const char* name;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"missing device", "/nonexistent/ttyUSB9", "Unable to open port"},
        {"no name", nullptr, "Unable to open port"},
        {"not a terminal", file.c_str(), "Could not get serial attributes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary regular file opens but cannot supply terminal attributes. A missing path
        // and a null name both fail at the open itself.
        CSerialPort port(c.path);
        const auto error = failure<IOException>([&] { port.Open(); });
        ASSERT_TRUE(error);
        EXPECT_STREQ(c.expected, error->what());
        EXPECT_FALSE(port.isOpen());
    }
    // The descriptor of the file that is no terminal was released.
    EXPECT_EQ(0, descriptorsOn(file));
    wxRemoveFile(file);
}

TEST_F(SerialTerminalTest, DestroyingAnOpenPortClosesIt)
{
    // before already counts the probe descriptor held by the fixture.
    const int before = descriptorsOn(pty.slave);
    {
        CSerialPort other(pty.slave.c_str());
        other.Open();
        EXPECT_EQ(before + 1, descriptorsOn(pty.slave));
    }
    EXPECT_EQ(before, descriptorsOn(pty.slave));
}

TEST(SerialPortTest, PortKindAndErrorText)
{
    // Only "usb0", in any letter case, selects the USB kind. "USB1", "usb0x", a device path and a
    // null name all give the serial kind.
    const std::pair<const char*, const char*> cases[] = {
        {"USB0", "USB"},          {"usb0", "USB"},          {"uSb0", "USB"},
        {"USB1", "serial port"},  {"usb0x", "serial port"}, {"/dev/ttyS0", "serial port"},
        {nullptr, "serial port"},
    };
    for (const auto& c : cases) {
        CSerialPort port(c.first);
        EXPECT_STREQ(c.second, port.getPortType()) << (c.first ? c.first : "(null)");
    }
    CSerialPort port("/dev/ttyS0");
    EXPECT_STREQ(L"Unknown error", port.getErrorText());
    EXPECT_EQ(0u, port.getBaudRate());
    EXPECT_EQ(nullptr, port.getNotifier());
    // setPortName re-evaluates the kind, and a null name is kept as null.
    port.setPortName("usb0");
    EXPECT_STREQ("USB", port.getPortType());
    port.setPortName(nullptr);
    EXPECT_EQ(nullptr, port.getPortName());
}
