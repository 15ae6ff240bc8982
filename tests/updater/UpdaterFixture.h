#pragma once
// The main window with its update client, a loopback HTTPS update server it is configured for, and the worker
// thread that runs the jobs.
#include "rpc/updaterpc.pb.h"
#include "tests/frame/FrameFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/updateserver/LoopbackUpdateServer.h"
#include "update/ui/CUpdater.h"

#include <functional>
#include <memory>
#include <string>

namespace updatertest {

/// What the update client shows and the server saw, driven through the real main window.
class UpdaterTest : public frametest::FrameTest {
protected:
    UpdaterTest();
    void SetUp() override;
    void TearDown() override;

    /// Runs the GUI thread's queued events until the condition holds; fails the test after a generous bound.
    bool WaitFor(const std::function<bool()>& condition);
    /// Waits until no job of the updater is queued or running and its result was shown.
    void WaitForJobs();
    /// Lets the firmware check offer an update, accepts it and waits for the check's page.
    void OfferAndCheck();

    /// The dialog shown now (null when none).
    CHtmlDialog* Dialog() const;
    /// The text of the page shown now.
    std::string PageText() const;
    /// Whether the dialog's OK button is shown.
    bool OkShown() const;
    /// Clicks the page's MYBUTTON of this id.
    void ClickPageButton(int id);
    /// Follows a link in the page as the HTML window reports it.
    void FollowLink(const wxString& address);
    /// Clicks a button of the dialog's own row (wxID_OK or wxID_CANCEL).
    void ClickDialogButton(int id);

    /// A check reply whose page offers the update with MYBUTTON 2000.
    static qorcode::pbResponse OfferReply();
    /// A reply of this type with nothing else.
    static qorcode::pbResponse Reply(qorcode::pbResponse::Type type);

    testsupport::ScopedEnvironment environment;
    std::unique_ptr<updatetest::LoopbackUpdateServer> server;
    CUpdater* updater = nullptr;
};

} // namespace updatertest
