// Which failure texts of the HID port and the link go through the message catalog and which are used as written:
// a catalog that "translates" every one of them shows the difference.
#include "link/CLinkException.h"
#include "link/CommandCodes.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/support/MemoryCatalog.h"
#include "util/IOException.h"

#include <wx/translation.h>

using namespace linktest;

namespace {

using qorcode::cmd::kVersion;

// The first five texts are expected back with the catalog's "DE:" prefix and the last four
// unchanged. Every one of them is still put in the catalog, so an unprefixed result shows that the
// text was used as written, not that no translation existed.
const char* const kTexts[] = {
    // looked up
    "Device not detected", "Unable to connect to device", "Port not initialized", "Timeout while receiving data",
    "Invalid response received from interface",
    // used as written
    "Null handle", "Write error", "Read error(2)", "Checksum failed",
};

class LinkTranslationTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        testsupport::CatalogEntries entries;
        for (const char* text : kTexts)
            entries.push_back({text, std::string("DE:") + text});
        // Asserted, because without the catalog every looked-up case would compare the bare text
        // and fail for the wrong reason.
        ASSERT_TRUE(testsupport::useGermanCatalog(entries));
        setControllerIds(port);
        port.setTimeouts(500, 100);
    }
    void TearDown() override
    {
        // Removes the catalog so that later tests in the same process see untranslated texts.
        wxTranslations::Set(nullptr);
        SimTest::TearDown();
    }

    // The port is opened before the link gets it, so the link's frames reach the simulator.
    void openWithLink()
    {
        port.Open();
        link.setPort(&port);
    }

    qor::CHIDPort port;
    StubLink link;
};

TEST_F(LinkTranslationTest, FailureTextsOfPortAndLink)
{
    CapturingLog log;
    uint8_t version[3];
    const qorcode::Command versionCommand(kVersion, nullptr, 0, 'S');
    // Each action is expected to throw; messageOf returns the thrown text. "Port not initialized"
    // is looked up on the read path but used as written on the write path, so the two cases expect
    // different texts.
    const struct {
        const char* name;
        std::function<void()> action;
        std::string text;
    } cases[] = {
        {"no device", [&] { sim().setPresent(false); port.Open(); }, "DE:Device not detected"},
        {"open refused", [&] { sim().setPresent(true); sim().failOpen(); port.Open(); },
         "DE:Unable to connect to device"},
        {"closed port", [&] { port.Close(); port.Write(version, 1); }, "Null handle"},
        {"read without port", [&] { link.setPort(nullptr); link.readResponse('M'); }, "DE:Port not initialized"},
        {"write without port", [&] { link.setPort(nullptr); link.sendCommand(versionCommand); },
         "Port not initialized"},
        {"no reply",
         [&] {
             openWithLink();
             vucansim::Match match;
             match.code = kVersion;
             vucansim::ReplyFault silent;
             silent.silent = true;
             // With a silent reply the simulator answers nothing, so the link's read runs out
             // under the timeouts set in SetUp.
             sim().injectReply(match, silent);
             link.getVersion(version);
         },
         "DE:Timeout while receiving data"},
        {"unexpected reply",
         [&] {
             openWithLink();
             // This handler stays on the simulator for the following cases until it is cleared.
             sim().setHandler('S', kVersion, [](const vucansim::Frame&) { return vucansim::Simulator::reply(0x03); });
             link.getVersion(version);
         },
         "DE:Invalid response received from interface"},
        {"bad checksum",
         [&] {
             openWithLink();
             // Clears the previous case's handler, so the fault is applied to the simulator's own
             // version reply.
             sim().setHandler('S', kVersion, nullptr);
             vucansim::Match match;
             match.code = kVersion;
             vucansim::ReplyFault fault;
             fault.checksumXor = 0x10;
             sim().injectReply(match, fault);
             link.getVersion(version);
         },
         "Checksum failed"},
        {"stray bytes without a frame",
         [&] {
             openWithLink();
             vucansim::Match match;
             match.code = kVersion;
             vucansim::ReplyFault fault;
             // Raw bytes replace the reply, so the link reads bytes in which it finds no frame.
             fault.raw = Bytes{0x01, 0x02, 0x03};
             sim().injectReply(match, fault);
             link.getVersion(version);
         },
         "Read error(2)"},
    };
    // The cases run in order on one port, link and simulator, so state such as the open port and
    // the handlers carries over from case to case.
    for (const auto& c : cases)
        EXPECT_EQ(messageOf(c.action), c.text) << c.name;

    // A port that reports one byte written per Write makes the link's send fail as a short write.
    // Its kind name is the HID port's.
    ScriptedPort shortWrites("HID Port");
    shortWrites.writeResult = 1;
    link.setPort(&shortWrites);
    EXPECT_EQ(messageOf([&] { link.sendCommand(versionCommand); }), "Write error");
}

} // namespace
