#pragma once
#include "app/ModalBoxWatch.h"
#include "util/FutureTask.h"

#include <wx/app.h>
#include <wx/intl.h>

class SplashScreen;
class TaskThread;
class VandorFrame;

/// The application object: start-up, locale and catalogs, the worker thread with its job queue, the command
/// line, the main window and the splash screen, shut-down, and the last-chance exception handling.
class VandorApp : public wxApp {
public:
    /// Nothing starts before OnInit.
    VandorApp();
    /// The worker and the HTTP client are gone by now: CleanUp ended them.
    ~VandorApp() override;

    /// The toolkit's initialisation, without the display's OpenGL probe unless GDK_GL is set.
    bool Initialize(int& argc, wxChar** argv) override;
    /// Start-up in its fixed order; always true.
    bool OnInit() override;
    /// Stops the worker, releases the HTTP client and closes the log, then the toolkit's clean-up.
    void CleanUp() override;
    /// Link and I/O failures while connected are logged and the loop goes on; other library failures end the
    /// program after a box; anything else is left to the toolkit.
    bool OnExceptionInMainLoop() override;
    /// Traits that keep the toolkit from making a log target of its own.
    wxAppTraits* CreateTraits() override;

    /// Parses the one switch ("d" / "vestor"), which has no effect.
    virtual void ParseCommandLine();

    /// Creates and starts the worker thread on the job queue.
    void StartWorker();
    /// Whether a worker has been started and not yet ended and joined by the clean-up.
    bool HasWorker() const { return workerThread != nullptr; }
    /// Limits update-UI and idle events to the windows that ask for them, then creates the hidden main window (its
    /// timer starts) and the shown splash screen; the main window becomes the top window.
    void CreateWindows();

    /// The main window (null before CreateWindows).
    VandorFrame* GetMainFrame() const { return mainFrame; }
    /// The splash screen (null before CreateWindows).
    SplashScreen* GetSplashScreen() const { return splashScreen; }
    /// The job queue that the worker thread serves.
    FutureTask& GetJobQueue() { return jobQueue; }
    /// How many modal boxes are up now, whoever opened them.
    int ModalBoxesUp() const { return boxWatch.Up(); }
    /// The locale's canonical name, for example "en_GB".
    wxString GetLocaleName() const { return locale.GetCanonicalName(); }

private:
    void InitLocale();

    // First of the program's hooks: it hears of a box only when no other hook answered it instead.
    ModalBoxWatch boxWatch;
    VandorFrame* mainFrame = nullptr;
    FutureTask jobQueue;
    TaskThread* workerThread = nullptr;
    wxLocale locale;
    SplashScreen* splashScreen = nullptr;
};

/// wxGetApp: the application object, typed as VandorApp.
wxDECLARE_APP(VandorApp);
