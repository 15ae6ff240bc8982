// The updater fixture: environment, server, worker, and the pump for the jobs' results.
#include "tests/updater/UpdaterFixture.h"
#include "update/ui/CHtmlDialog.h"

#include <chrono>
#include <thread>
#include <wx/button.h>
#include <wx/html/htmlwin.h>

namespace updatertest {

UpdaterTest::UpdaterTest() : server(std::make_unique<updatetest::LoopbackUpdateServer>())
{
    for (const char* proxy : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment.unset(proxy);
    // Read when the main window builds the updater's jobs.
    environment.set("VUCAN_UPDATE_URL", server->url());
    // Points at the PEM file of the CA that issued the loopback server's certificate.
    environment.set("VUCAN_UPDATE_CA", server->caFile());
}

void UpdaterTest::SetUp()
{
    FrameTest::SetUp();
    // The worker may already be running from an earlier test, so it is started only when absent.
    if (!frametest::app().HasWorker())
        frametest::app().StartWorker();
    // The session cookie is static and would carry over between tests, so it is cleared both here
    // and in TearDown.
    CRPCFuture::s_sessionCookie.clear();
    updater = frame->GetUpdater();
}

void UpdaterTest::TearDown()
{
    // The updater is null when a test deleted the frame. Otherwise its jobs are drained so none
    // outlives the fixture.
    if (updater)
        WaitForJobs();
    CRPCFuture::s_sessionCookie.clear();
    FrameTest::TearDown();
}

bool UpdaterTest::WaitFor(const std::function<bool()>& condition)
{
    // Real time only bounds a wait for work that finishes on its own; the outcome never depends on it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << "condition not reached";
            return false;
        }
        // Sleeps briefly, then runs GUI events, which is how job results reach the dialog while
        // waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frametest::app().ProcessPendingEvents();
    }
    return true;
}

void UpdaterTest::WaitForJobs()
{
    WaitFor([this] { return !updater->IsJobActive(); });
    // Progress events queued before the result, and the dialogs destroyed meanwhile.
    frametest::app().ProcessPendingEvents();
    frametest::app().ProcessIdle();
}

void UpdaterTest::OfferAndCheck()
{
    SetVersions(3, 0, 28, 0, 34, 0, 20); // an update is recommended
    Answer({wxID_YES});
    Tick();
    // Without a running job, WaitForJobs would return at once and the page checks would fail
    // obscurely; this assertion names the cause.
    ASSERT_TRUE(updater->IsJobActive()) << "no check started";
    WaitForJobs();
}

CHtmlDialog* UpdaterTest::Dialog() const
{
    return updater->GetDialog();
}

std::string UpdaterTest::PageText() const
{
    // "(no dialog)" makes a text comparison fail with a readable value instead of dereferencing
    // null.
    return Dialog() ? Dialog()->GetHtmlWindow()->ToText().utf8_string() : "(no dialog)";
}

bool UpdaterTest::OkShown() const
{
    return Dialog() && Dialog()->GetOkButton()->IsShown();
}

void UpdaterTest::ClickPageButton(int id)
{
    ASSERT_NE(Dialog(), nullptr);
    // Page buttons are child windows of the HTML window, found by the MYBUTTON id.
    auto* button = wxDynamicCast(wxWindow::FindWindowById(id, Dialog()->GetHtmlWindow()), wxButton);
    ASSERT_NE(button, nullptr) << "no page button " << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    // The click goes to the button's own handler with the button as event object, as a real click
    // would.
    button->GetEventHandler()->ProcessEvent(click);
}

void UpdaterTest::FollowLink(const wxString& address)
{
    ASSERT_NE(Dialog(), nullptr);
    wxHtmlWindow* html = Dialog()->GetHtmlWindow();
    // The target is empty. The event carries the HTML window's id so that a handler bound to that
    // window's id receives it.
    wxHtmlLinkEvent event(html->GetId(), wxHtmlLinkInfo(address, wxEmptyString));
    event.SetEventObject(html);
    html->GetEventHandler()->ProcessEvent(event);
}

void UpdaterTest::ClickDialogButton(int id)
{
    ASSERT_NE(Dialog(), nullptr);
    // Looked up among the dialog's children, unlike page buttons, which sit under the HTML window.
    auto* button = wxDynamicCast(Dialog()->FindWindow(id), wxButton);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

qorcode::pbResponse UpdaterTest::OfferReply()
{
    qorcode::pbResponse reply = Reply(qorcode::pbResponse::OK);
    reply.mutable_update_response()->set_page_html(
        "<html><body><p>Firmware 0.36 is available for your vuCAN.</p>"
        "<mybutton id='2000' name='Update now'></mybutton> <mybutton id='0' name='Not now'></mybutton>"
        "</body></html>");
    reply.mutable_update_response()->set_update_available(true);
    return reply;
}

qorcode::pbResponse UpdaterTest::Reply(qorcode::pbResponse::Type type)
{
    qorcode::pbResponse reply;
    reply.set_type(type);
    return reply;
}

} // namespace updatertest
