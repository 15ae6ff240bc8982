#include "app/VandorApp.h"

#include "app/AppSettings.h"
#include "app/CAppTraits.h"
#include "app/InitLogging.h"
#include "app/SplashScreen.h"
#include "app/VandorFrame.h"
#include "link/CLinkException.h"
#include "platform/Catalogs.h"
#include "util/Exception.h"
#include "util/IOException.h"
#include "util/TaskThread.h"

#include <cstdlib>
#include <ctime>
#include <curl/curl.h>
#include <wx/cmdline.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/socket.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

namespace {

/// How long the shut-down waits for a busy worker before the HTTP client goes.
constexpr unsigned long kWorkerStopMillis = 5000;

} // namespace

VandorApp::VandorApp() = default;

VandorApp::~VandorApp() = default;

bool VandorApp::Initialize(int& argc, wxChar** argv)
{
    // Nothing here draws with OpenGL, yet the display's GL probe at start-up loads and runs the GL driver: a large
    // part of the time to the first window, and memory for the whole run. Programs started later do not inherit
    // the switch.
    const bool skipGl = !wxGetEnv(wxT("GDK_GL"), nullptr);
    if (skipGl)
        wxSetEnv(wxT("GDK_GL"), wxT("disable"));
    const bool initialised = wxApp::Initialize(argc, argv);
    if (skipGl)
        wxUnsetEnv(wxT("GDK_GL"));
    return initialised;
}

bool VandorApp::OnInit()
{
    if (curl_global_init(CURL_GLOBAL_ALL) != 0)
        wxLogError("Global init failed"); // no log file exists yet: this reaches nobody
    wxSocketBase::Initialize();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    InitLogging();
    wxLogMessage("%s %s starting...", _(appsettings::kTitle), appVersion);
    wxInitAllImageHandlers();
    InitLocale();

    StartWorker();
    ParseCommandLine();
    CreateWindows();
    return true;
}

void VandorApp::StartWorker()
{
    // Joinable, not detached: a detached thread is still being torn down by the toolkit after its loop has ended,
    // and the process exit can overtake that. The clean-up joins it instead.
    workerThread = new TaskThread(&jobQueue, wxTHREAD_JOINABLE);
    workerThread->Create();
    workerThread->Run();
}

void VandorApp::CreateWindows()
{
    // No window of the tool handles update-UI or idle events, and sending them walks every window on each idle
    // pass: only windows that ask get them. A future EVT_UPDATE_UI handler must set wxWS_EX_PROCESS_UI_UPDATES on
    // its window, an EVT_IDLE handler wxWS_EX_PROCESS_IDLE.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    mainFrame = new VandorFrame(nullptr);
    splashScreen = new SplashScreen(nullptr, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    splashScreen->Show();
    SetTopWindow(mainFrame);
}

void VandorApp::InitLocale()
{
    const wxLanguageInfo* language = wxLocale::GetLanguageInfo(wxLANGUAGE_DEFAULT);
    if (language && language->LayoutDirection != wxLayout_RightToLeft) {
        if (!locale.Init(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT))
            wxLogMessage("Locale init failed");
    } else {
        locale.Init(wxLANGUAGE_ENGLISH, wxLOCALE_LOAD_DEFAULT);
    }
    platform::Catalogs::AddSearchPaths();
    for (const wxString& catalog : platform::Catalogs::Names()) {
        if (!locale.AddCatalog(catalog))
            wxLogMessage("Catalog failed to load.");
    }
    wxLogMessage("System language:%s", locale.GetCanonicalName());
}

void VandorApp::ParseCommandLine()
{
    static const wxCmdLineEntryDesc entries[] = {
        {wxCMD_LINE_SWITCH, "d", "vestor", "disables the GUI", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };
    wxCmdLineParser parser(entries, argc, argv);
    parser.SetSwitchChars(wxT("-"));
    parser.Parse(true);
    parser.Found(wxT("vestor")); // the switch is accepted and has no effect
}

void VandorApp::CleanUp()
{
    // The worker may be inside a job that uses the HTTP client or the queue: it goes first, and has ended for good
    // before the toolkit's own clean-up. A job stuck beyond the bound is left behind rather than waited for.
    if (jobQueue.StopAndWait(kWorkerStopMillis) && workerThread) {
        workerThread->Wait();
        delete workerThread;
        workerThread = nullptr;
    }
    // The main window owns the update jobs and their HTTP handles: they go while the HTTP client is still set up.
    if (mainFrame && wxTopLevelWindows.Find(mainFrame))
        delete mainFrame;
    mainFrame = nullptr;
    curl_global_cleanup();
    delete wxLog::SetActiveTarget(nullptr);
    wxApp::CleanUp();
}

bool VandorApp::OnExceptionInMainLoop()
{
    const bool connected = mainFrame && mainFrame->IsConnected();
    try {
        throw;
    } catch (const qorcode::CLinkException& e) {
        if (connected)
            wxLogError("Link Exception has occurred: %s", wxString::FromUTF8(e.what()));
        return true;
    } catch (const zelutil::IOException& e) {
        if (connected)
            wxLogError("IO Exception has occurred: %s", wxString::FromUTF8(e.what()));
        return true;
    } catch (const zelutil::Exception& e) {
        wxLogError("Unexpected exception: %s, terminating.", wxString::FromUTF8(e.what()));
        wxMessageBox(_("An unexpected error has occurred. The application will exit.\n\nPlease contact support."),
                     _("Warning"), wxOK | wxICON_ERROR | wxCENTRE);
        return false;
    }
}

wxAppTraits* VandorApp::CreateTraits()
{
    return new CAppTraits;
}
