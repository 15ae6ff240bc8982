// What the user sees when a check or an update fails, and the faults of the update client's dialog handling.
#include "tests/frame/VandorFrameProbe.h"
#include "tests/sim/Simulator.h"
#include "tests/sim/controller/Controller.h"
#include "tests/updater/UpdaterFixture.h"
#include "update/ui/CHtmlDialog.h"
#include "util/FutureTask.h"

#include "SupportContact.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filename.h>

using updatetest::ScriptedReply;

namespace updatertest {
namespace {

// The line break of the text is white space to the page.
const std::string kNoDevice = "No vuCAN device is currently connected to a USB port. Please connect a device to "
                              "the USB port in order to check for updates.";
// Expected page when an OK reply yields nothing to show: no update response at all, or a page that
// decodes to empty text.
const std::string kUnknown = "Unknown response from update server.";

// Adds to the updater fixture a check that the client gave the main window back once its dialog
// ended.
class UpdaterFailureTest : public UpdaterTest {
protected:
    // The dialog ends the update client's turn: gone, main window enabled with its timer running.
    void ExpectHandedBack()
    {
        EXPECT_EQ(Dialog(), nullptr);
        EXPECT_TRUE(frame->IsEnabled());
        // While the dialog holds the main window its timer is stopped, so a running timer here
        // shows the hand-back restarted it.
        EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
    }
};

// One check-reply scenario for CheckPageTest: what the server sends, the expected start of the
// page text, and whether the dialog's own OK button must be visible.
struct CheckFailure {
    const char* name;
    std::vector<ScriptedReply> replies;
    std::string page; // the start of the page text
    // When true, the test also clicks OK and expects the hand-back; when false, the page's own
    // buttons are the way out, so the dialog stays open.
    bool okShown;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const CheckFailure& c, std::ostream* os)
{
    *os << c.name;
}

// An OK reply whose update response carries this HTML as the page.
qorcode::pbResponse WithPage(const std::string& html)
{
    qorcode::pbResponse reply;
    reply.set_type(qorcode::pbResponse::OK);
    reply.mutable_update_response()->set_page_html(html);
    return reply;
}

// An OK reply with no update response at all.
qorcode::pbResponse OkReply()
{
    qorcode::pbResponse reply;
    reply.set_type(qorcode::pbResponse::OK);
    return reply;
}

// An ERROR reply; the cases below expect its text to be shown as the page.
qorcode::pbResponse ErrorReply(const std::string& text)
{
    qorcode::pbResponse reply;
    reply.set_type(qorcode::pbResponse::ERROR);
    reply.set_error_text(text);
    return reply;
}

class CheckPageTest : public UpdaterFailureTest, public ::testing::WithParamInterface<CheckFailure> {};

TEST_P(CheckPageTest, ShowsTheOutcomeWithAWayBack)
{
    const CheckFailure& c = GetParam();
    server->script(c.replies);
    OfferAndCheck();
    ASSERT_NE(Dialog(), nullptr);
    const std::string text = PageText();
    // The rendered text may begin with newlines left from the HTML. The comparison starts at the
    // first other character, or at 0 when the text is empty or all newlines.
    const size_t start = text.find_first_not_of('\n');
    // Only the first c.page.size() characters are compared, so a case names just the start of a
    // longer text. For example, the 503 text goes on after "Please try again".
    EXPECT_EQ(text.substr(start == std::string::npos ? 0 : start, c.page.size()), c.page) << text;
    EXPECT_EQ(OkShown(), c.okShown);
    // Whatever the outcome, the main window stays disabled while the dialog is up.
    EXPECT_FALSE(frame->IsEnabled());
    if (c.okShown) {
        ClickDialogButton(wxID_OK);
        ExpectHandedBack();
    }
}

// The last argument names each instance after its name field, e.g.
// Replies/CheckPageTest/empty_page.
INSTANTIATE_TEST_SUITE_P(
    Replies, CheckPageTest,
    ::testing::Values(
        CheckFailure{"server_error_text", {ScriptedReply::message(ErrorReply("Kein Update für 100 % dieser Geräte"))},
                     "Kein Update für 100 % dieser Geräte", true},
        CheckFailure{"server_error_text_in_latin1",
                     {ScriptedReply::message(ErrorReply("Kein Update f\xFCr 100 % dieser Ger\xE4te"))},
                     "Kein Update für 100 % dieser Geräte", true},
        CheckFailure{"http_error_status", {ScriptedReply::raw(503, {}, "busy")},
                     "The server experienced an error while handling the request (503).\nPlease try again", true},
        CheckFailure{"unrecognised_reply",
                     {ScriptedReply::raw(200, {{"Content-Type", "text/html"}}, "<html>hello</html>")},
                     "The server returned an unrecognized response.\nPlease try again", true},
        // The tool's own page and a page that decodes to nothing get OK, or the user would be stuck.
        CheckFailure{"no_update_response", {ScriptedReply::message(OkReply())}, kUnknown, true},
        CheckFailure{"empty_page", {ScriptedReply::message(WithPage(""))}, kUnknown, true},
        // Read like the server's other texts: a page in Latin-1 is shown, not lost.
        CheckFailure{"page_in_latin1",
                     {ScriptedReply::message(WithPage("<p>Keine neue Firmware f\xFCr Ihr Ger\xE4t.</p>"))},
                     "Keine neue Firmware für Ihr Gerät.", false},
        CheckFailure{"server_page_without_buttons", {ScriptedReply::message(WithPage("<p>Up to date.</p>"))},
                     "Up to date.", false}),
    [](const ::testing::TestParamInfo<CheckFailure>& info) { return std::string(info.param.name); });

// Whatever contact the build was configured with: both texts show it whole, as configured.
TEST_F(UpdaterFailureTest, ServerFailuresNameTheAddressUsersSendTheirLogsTo)
{
    // Copied into a std::string so it can be concatenated into the expected substrings.
    const std::string contact = kSupportContact;
    // A 200 reply with an HTML body is one the client does not recognise, which gives the
    // server-failure text that names the contact.
    server->script({ScriptedReply::raw(200, {{"Content-Type", "text/html"}}, "<html>hello</html>")});
    OfferAndCheck();
    const std::string page = PageText();
    EXPECT_NE(page.find("if the problem persists, contact " + contact + "."), std::string::npos) << page;

    // The log upload's instructions, without a log folder to open.
    Boxes().clear();
    // CreateTempFileName creates a file. The file is removed and a directory of the same name made
    // in its place, giving an empty HOME with no log folder.
    const wxString home = wxFileName::CreateTempFileName("updater-home");
    wxRemoveFile(home);
    wxMkdir(home);
    environment.set("HOME", home.utf8_string());
    frame->ShowLogUploadInstructions();
    // The directory is removed only after the frame has shown its boxes; the check below uses the
    // recorded boxes.
    wxRmdir(home);
    std::string instructions;
    // The last box captioned "Contact support" wins. With none, the text stays empty and the
    // search below fails.
    for (const auto& box : Boxes())
        if (box.caption == "Contact support")
            instructions = box.message;
    EXPECT_NE(instructions.find("send an e-mail to " + contact + " with the archive attached."), std::string::npos)
        << instructions;
}

TEST_F(UpdaterFailureTest, CheckWithoutAControllerSaysSoAndNeverAsksTheServer)
{
    // With the simulated controller unplugged, the check has no device to report and must fail
    // before any request.
    vucansim::Simulator::instance().unplug();
    updater->CheckForUpdates();
    WaitForJobs();
    // Here the whole page must equal the no-device text, unlike the prefix comparison of
    // CheckPageTest.
    EXPECT_EQ(PageText(), kNoDevice);
    EXPECT_TRUE(OkShown());
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(UpdaterFailureTest, UnreachableServerIsReportedAsUnavailable)
{
    const std::string url = server->url();
    server.reset(); // nothing listens on that port any more
    // The jobs took the address when the main window was built; they keep it.
    SetVersions(3, 0, 28, 0, 34, 0, 20);
    // These are the steps of OfferAndCheck, done by hand so that its assertion on the job and its
    // wait are not used here.
    Answer({wxID_YES});
    Tick();
    WaitForJobs();
    // rfind from position 0 is a prefix test: it returns 0 only when the text starts with that
    // string.
    EXPECT_EQ(PageText().rfind("Failed to connect to server: Server is currently unavailable\nPlease check", 0), 0u)
        << PageText();
    EXPECT_TRUE(OkShown());
}

TEST_F(UpdaterFailureTest, FailedUpdateShowsItsTextEndsTheSessionAndHandsBackOnOk)
{
    // The check's reply sets the session cookie. The update's reply is an error whose text
    // contains an HTML line break.
    server->script({ScriptedReply::message(UpdaterTest::OfferReply(), "session=abc"),
                    ScriptedReply::message(ErrorReply("Image rejected<br>Try again later"))});
    OfferAndCheck();
    // Asserting the cookie was set makes the later emptiness check prove the failure cleared it.
    ASSERT_EQ(CRPCFuture::s_sessionCookie, "session=abc");
    // 2000 is the id of the offer page's "Update now" MYBUTTON.
    ClickPageButton(2000);
    WaitForJobs();
    // The page renders <br> as a newline, while the log below keeps the raw text.
    EXPECT_EQ(PageText(), "Image rejected\nTry again later");
    EXPECT_TRUE(OkShown());
    EXPECT_TRUE(CRPCFuture::s_sessionCookie.empty());
    EXPECT_TRUE(WasLogged("Error: Image rejected<br>Try again later"));
    ClickDialogButton(wxID_OK);
    ExpectHandedBack();
}

TEST_F(UpdaterFailureTest, UpdateWithoutAControllerShowsTheNoDeviceTextAndClearsTheSession)
{
    // Only the check's reply is scripted. The request count below shows the update never reached
    // the server.
    server->script({ScriptedReply::message(UpdaterTest::OfferReply(), "session=abc")});
    OfferAndCheck();
    // Unplugged after the offer is shown, so the failure comes from the update job, not from the
    // check.
    vucansim::Simulator::instance().unplug();
    ClickPageButton(2000);
    WaitForJobs();
    EXPECT_EQ(PageText(), kNoDevice);
    EXPECT_TRUE(CRPCFuture::s_sessionCookie.empty());
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(UpdaterFailureTest, DialogCloseIsRefusedWhileAJobHoldsTheController)
{
    // The stalled reply keeps the check job inside its request until the server stops.
    server->script({ScriptedReply::stall()});
    SetVersions(3, 0, 28, 0, 34, 0, 20);
    Answer({wxID_YES});
    Tick();
    ASSERT_TRUE(WaitFor([this] { return server->requests().size() == 1; })); // the check job is in its request

    CHtmlDialog* dialog = Dialog();
    // Close() returns false when the close is vetoed. The dialog, the disabled window and the
    // stopped timer must all stay.
    EXPECT_FALSE(dialog->Close()); // as a window manager's Alt+F4 would
    EXPECT_EQ(Dialog(), dialog);
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_FALSE(VandorFrameProbe(frame).IsTimerRunning());

    // A "mybutton://0" link acting as Cancel is refused as well.
    FollowLink("mybutton://0");
    // Runs any events the link queued before checking that the dialog survived.
    frametest::app().ProcessPendingEvents();
    EXPECT_EQ(Dialog(), dialog);
    EXPECT_FALSE(VandorFrameProbe(frame).IsTimerRunning());

    server.reset(); // the stalled reply ends with the connection: the check fails
    WaitForJobs();
    EXPECT_TRUE(OkShown());
    // Once the job has ended, closing is no longer vetoed and hands the window back.
    EXPECT_TRUE(Dialog()->Close());
    ExpectHandedBack();
}

TEST_F(UpdaterFailureTest, SecondStartWhileTheUpdateRunsIsIgnored)
{
    // The update's request stalls, so the update job is still running when the second start
    // arrives.
    server->script({ScriptedReply::message(UpdaterTest::OfferReply()), ScriptedReply::stall()});
    OfferAndCheck();
    // Clears earlier records so that only the update's ignition notice is counted.
    ClearRecords();
    ClickPageButton(2000);
    // Two requests means the update job is inside its stalled second request.
    ASSERT_TRUE(WaitFor([this] { return server->requests().size() == 2; }));
    // Both entry points are tried: the direct call and the page's link.
    updater->StartFirmwareUpdate();
    FollowLink("appevt:fwupdate");
    EXPECT_EQ(Boxes().size(), 1u); // one ignition notice only

    server.reset();
    WaitForJobs();
    frametest::app().ProcessPendingEvents();
    // With the server gone, the only update job fails; nothing else is left queued.
    EXPECT_FALSE(updater->IsJobActive()); // no second update job was queued
    EXPECT_TRUE(OkShown());
}

TEST_F(UpdaterFailureTest, ProgressHandlerGoesWithTheUpdater)
{
    // The event is sent to the job queue. A true result means a handler is bound there for it.
    wxCommandEvent progress(wxEVT_BUTTON, VandorFrame::ID_UPDATE_PROGRESS);
    progress.SetString("Writing Data... ");
    EXPECT_TRUE(frametest::app().GetJobQueue().ProcessEvent(progress));
    // Deleting the frame removes its updater. Both pointers are cleared so that TearDown skips
    // WaitForJobs.
    delete frame;
    frame = nullptr;
    updater = nullptr;
    // False shows no handler remains for the progress event once the updater is gone.
    EXPECT_FALSE(frametest::app().GetJobQueue().ProcessEvent(progress));
}

} // namespace
} // namespace updatertest

namespace updatertest {
namespace {

// One link followed from an offer page. It either starts the update (one ignition notice, then a
// FIRMWARE_UPDATE request) or dismisses the dialog; with neither, the dialog must stay unchanged.
struct LinkCase {
    const char* link;
    const char* name;
    bool startsUpdate;
    bool dismisses;
};

// Printed by its link, the value under test.
void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.link;
}

class UpdaterLinkTest : public UpdaterTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(UpdaterLinkTest, LinksOfTheOfferPage)
{
    const LinkCase& c = GetParam();
    // Should the update start, this error reply ends it, and its text becomes the page, showing
    // the request was made.
    server->script({ScriptedReply::message(ErrorReply("stop here"))});
    // The page is shown directly instead of through a check, so an update request is the server's
    // first.
    updater->ShowDialog("offer", false);
    // Puts the main window in the state a dialog leaves it in, so the dismissing case can show it
    // enabled again.
    frame->Enable(false);
    frame->RestartTimer();
    ClearRecords();

    FollowLink(c.link);
    // Pending events and idle processing run what the link queued, including the removal of a
    // dismissed dialog.
    frametest::app().ProcessPendingEvents();
    frametest::app().ProcessIdle();

    EXPECT_EQ(Boxes().size(), c.startsUpdate ? 1u : 0u);
    if (c.startsUpdate) {
        EXPECT_EQ(Boxes()[0].message, "Please switch off the ignition before continuing.");
        WaitForJobs();
        // Index 0 is the update's request, since no check preceded it.
        EXPECT_EQ(server->requests().at(0).request.type(), qorcode::pbRequest::FIRMWARE_UPDATE);
        EXPECT_EQ(PageText(), "stop here");
    } else if (c.dismisses) {
        EXPECT_EQ(Dialog(), nullptr);
        EXPECT_TRUE(frame->IsEnabled());
    } else {
        ASSERT_NE(Dialog(), nullptr);
        EXPECT_EQ(PageText(), "offer");
        EXPECT_FALSE(frame->IsEnabled());
    }
}

// Only appevt:fwupdate and button ids 2000 and 20001 start the update. Id 0 dismisses. The near
// misses fwupdate2, a bare appevt:, 200 and 1 leave the offer in place.
INSTANTIATE_TEST_SUITE_P(Links, UpdaterLinkTest,
                         ::testing::Values(LinkCase{"appevt:fwupdate", "fwupdate", true, false},
                                           LinkCase{"mybutton://2000", "button2000", true, false},
                                           LinkCase{"mybutton://20001", "button20001", true, false},
                                           LinkCase{"appevt:fwupdate2", "fwupdate2", false, false},
                                           LinkCase{"appevt:", "appevt", false, false},
                                           LinkCase{"mybutton://200", "button200", false, false},
                                           LinkCase{"mybutton://0", "button0", false, true},
                                           LinkCase{"mybutton://1", "button1", false, false}),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace updatertest
