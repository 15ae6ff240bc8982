// Every window and box of the program within the screen's work area, run on a small and a large screen of its own
// (see the suite's CMakeLists.txt): the designer's sizes where they fit, whole texts, a long help text scrolling.
// Screenshots of the whole screen land in the artifact folder, for a person to look at.
#include "tests/frame/FrameFixture.h"
#include "tests/frame/VandorFrameProbe.h"
#include "tests/support/CaseName.h"
#include "tests/support/ScopedEnvironment.h"

#include "app/config/DeviceConfiguration.h"
#include "panels/Advanced.h"
#include "panels/HelpBox.h"
#include "panels/OutputMapping.h"
#include "panels/PanelBase.h"
#include "update/ui/CHtmlDialog.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/timer.h>

extern Advanced* advancedDialog;
extern Diagnostics* diagnosticsDialog;

/// A size in a failed expectation, as width x height.
void PrintTo(const wxSize& size, std::ostream* out)
{
    *out << size.x << "x" << size.y;
}

namespace frametest {
namespace {

// The screen the tests run on, as the suite names it ("1024x768", "1024x768+openbox" under a window manager), for
// the screenshots' names.
std::string ScreenName()
{
    return std::getenv("VUCAN_TEST_SCREEN");
}

// The text with its line breaks as blanks: a wrapped text has the words of the original.
std::string Words(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

wxRect WorkArea(const wxWindow* window)
{
    return wxDisplay(window).GetClientArea();
}

// Lets the display catch up with what the windows did.
void Settle()
{
    for (int i = 0; i < 10; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

// The window lies wholly within the work area.
void ExpectFits(const wxWindow* window, const std::string& what)
{
    const wxRect rect = window->GetScreenRect();
    const wxRect area = WorkArea(window);
    EXPECT_TRUE(area.Contains(rect)) << what << " at " << rect.x << "," << rect.y << " size " << rect.width << "x"
                                     << rect.height << " outside the work area " << area.width << "x"
                                     << area.height;
}

// The whole screen as it is now, into image; a screen that cannot be read fails the test, so that no blank picture
// stands in for it. The toolkit's screen gives back its first picture again for the rest of the process, so the
// screen is read through the desktop's library, which the program has loaded already.
void ScreenNow(wxImage& image)
{
    using Root = void* (*)();
    using FromWindow = void* (*)(void*, int, int, int, int);
    using Pixels = unsigned char* (*)(const void*);
    using Number = int (*)(const void*);
    using Unref = void (*)(void*);
    const auto root = reinterpret_cast<Root>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
    const auto fromWindow = reinterpret_cast<FromWindow>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
    const auto pixels = reinterpret_cast<Pixels>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_pixels"));
    const auto rowstride = reinterpret_cast<Number>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_rowstride"));
    const auto channels = reinterpret_cast<Number>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_n_channels"));
    const auto width = reinterpret_cast<Number>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_width"));
    const auto height = reinterpret_cast<Number>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_height"));
    const auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    ASSERT_TRUE(root && fromWindow && pixels && rowstride && channels && width && height && unref)
        << "the screen cannot be read: the desktop's library is not loaded";
    const wxSize size = wxGetDisplaySize();
    void* picture = fromWindow(root(), 0, 0, size.x, size.y);
    ASSERT_NE(picture, nullptr) << "the screen cannot be read: the desktop gave no picture of it";
    const unsigned char* rows = pixels(picture);
    const int row = rowstride(picture);
    const int step = channels(picture);
    const wxSize got(width(picture), height(picture));
    if (got != size || step < 3) {
        unref(picture);
        FAIL() << "the screen cannot be read: a picture of " << got.x << "x" << got.y << " with " << step
               << " channels for a screen of " << size.x << "x" << size.y;
    }
    image.Create(size, false);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const unsigned char* pixel = rows + y * row + x * step;
            image.SetRGB(x, y, pixel[0], pixel[1], pixel[2]);
        }
    unref(picture);
}

// Saves the whole screen, for a person to look at. A modal box does not show in what the screen gives back while
// its own loop runs, so it is copied from itself onto the picture where it stands.
void SaveScreen(const std::string& name, wxWindow* box = nullptr)
{
    Settle();
    wxImage screen;
    ASSERT_NO_FATAL_FAILURE(ScreenNow(screen));
    wxBitmap shot(screen);
    wxMemoryDC memory(shot);
    if (box) {
        wxClientDC own(box);
        const wxPoint at = box->ClientToScreen(wxPoint(0, 0));
        const wxSize client = box->GetClientSize();
        ASSERT_TRUE(memory.Blit(at.x, at.y, client.x, client.y, &own, 0, 0));
    }
    memory.SelectObject(wxNullBitmap);
    const wxString folder = wxString(FIT_ARTIFACT_DIR);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    ASSERT_TRUE(shot.SaveFile(folder + "/" + name + "@" + ScreenName() + ".png", wxBITMAP_TYPE_PNG));
}

// The size the designer gave a fitted main window: its content, no taller than the screen less 110 pixels, and wider
// then by the toolkit's scroll bar.
wxSize DesignerFrameSize(const wxSize& content)
{
    const int limit = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y) - 110;
    return content.y > limit ? wxSize(content.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X), limit) : content;
}

// The toolkit's own message boxes are the desktop's dialogs, which the toolkit does not measure: their size and
// their close come from the desktop's library, which the program has loaded already.
struct NativeBox {
    using SizeOf = void (*)(void*, int*, int*);
    using Respond = void (*)(void*, int);
    SizeOf size = reinterpret_cast<SizeOf>(dlsym(RTLD_DEFAULT, "gtk_window_get_size"));
    SizeOf position = reinterpret_cast<SizeOf>(dlsym(RTLD_DEFAULT, "gtk_window_get_position"));
    Respond respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    static constexpr int kResponseOk = -5;
};

// Lets message boxes show, measures each while it is up, and closes it with OK.
class BoxWatch : public wxModalDialogHook {
public:
    BoxWatch()
    {
        boxAnswerer().Unregister();
        Register();
        // The box's own loop runs between the ticks, so it is drawn before it is looked at.
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (++ticks < 10 || !up)
                return;
            timer.Stop();
            Look();
        });
    }
    ~BoxWatch() override
    {
        Unregister();
        boxAnswerer().Register();
    }

    /// What one box showed.
    struct Seen {
        std::string text;
        wxRect box;
        wxRect ok; ///< empty for the desktop's own boxes
        wxSize textClient;
        wxSize textVirtual;
        std::string label;
    };
    std::vector<Seen> seen;
    /// Runs while a help box is up, after it was measured.
    std::function<void(HelpBox&)> whileUp;
    /// Runs while one of the desktop's boxes is up, after it was measured.
    std::function<void(wxDialog&)> whileNativeUp;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (!dynamic_cast<wxMessageDialogBase*>(dialog)) {
            ADD_FAILURE() << "unexpected dialog " << dialog->GetTitle().utf8_string();
            return wxID_CANCEL;
        }
        up = dialog;
        ticks = 0;
        timer.Start(20);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { up = nullptr; }

private:
    void Look()
    {
        wxDialog* dialog = up;
        Seen one;
        one.text = dynamic_cast<wxMessageDialogBase*>(dialog)->GetMessage().utf8_string();
        auto* box = dynamic_cast<HelpBox*>(dialog);
        if (!box) {
            const NativeBox gtk;
            ASSERT_TRUE(gtk.size && gtk.position && gtk.respond);
            gtk.position(dialog->GetHandle(), &one.box.x, &one.box.y);
            gtk.size(dialog->GetHandle(), &one.box.width, &one.box.height);
            seen.push_back(one);
            if (whileNativeUp)
                whileNativeUp(*dialog);
            gtk.respond(dialog->GetHandle(), NativeBox::kResponseOk);
            return;
        }
        one.box = box->GetScreenRect();
        if (wxWindow* ok = box->FindWindow(wxID_OK))
            one.ok = ok->GetScreenRect();
        if (auto* text = wxDynamicCast(box->FindWindow(wxT("helpText")), wxScrolledWindow)) {
            one.textClient = text->GetClientSize();
            one.textVirtual = text->GetVirtualSize();
            for (wxWindow* child : text->GetChildren())
                if (auto* label = wxDynamicCast(child, wxStaticText))
                    one.label = label->GetLabel().utf8_string();
        }
        seen.push_back(one);
        if (whileUp)
            whileUp(*box);
        box->EndModal(wxID_OK);
    }

    wxTimer timer;
    int ticks = 0;
    wxDialog* up = nullptr;
};

// The main window on the screen that the suite asked for.
class FitTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Ticks come from the tests alone, however long the windows take to draw.
        frame->HoldTimer();
        const char* screen = std::getenv("VUCAN_TEST_SCREEN");
        ASSERT_NE(screen, nullptr) << "run through CTest, or name a screen size in VUCAN_TEST_SCREEN";
        const wxSize size = wxGetDisplaySize();
        const std::string named(screen);
        ASSERT_EQ(std::to_string(size.x) + "x" + std::to_string(size.y), named.substr(0, named.find('+')))
            << "the screen of its own";
    }
};

class ScreenFitTest : public FitTest, public ::testing::WithParamInterface<uint32_t> {};

// The main window of each product class, its dialogs and its help boxes.
TEST_P(ScreenFitTest, WindowsOfTheProductFitTheScreen)
{
    const uint32_t product = GetParam();
    UseProduct(product);
    Connect();
    frame->HoldTimer();
    Settle();
    const std::string name = "product" + std::to_string(product);

    // The main window: on the screen, the designer's size where that fits, every panel whole inside the list.
    ExpectFits(frame, "main window");
    const wxSize designed = DesignerFrameSize(frame->GetBestSize());
    if (wxRect(WorkArea(frame).GetPosition(), designed).Intersect(WorkArea(frame)).GetSize() == designed) {
        EXPECT_EQ(frame->GetSize(), designed) << "the designer's size fits the screen";
    }
    wxScrolledWindow* list = VandorFrameProbe(frame).GetPanelList();
    EXPECT_LE(list->GetVirtualSize().x, list->GetClientSize().x) << "nothing of the panels hidden at the right";
    for (wxWindow* panel : list->GetChildren())
        EXPECT_LE(panel->GetRect().GetRight(), list->GetClientSize().x) << panel->GetName().utf8_string();
    ASSERT_NO_FATAL_FAILURE(SaveScreen("main-window-" + name));

    // Diagnostics and Extra settings, as the menu shows them.
    for (long item : {VandorFrame::ID_MENU_DIAGNOSTICS, VandorFrame::ID_MENU_EXTRASETTINGS}) {
        wxCommandEvent choice(wxEVT_MENU, static_cast<int>(item));
        frame->ProcessWindowEvent(choice);
    }
    Settle();
    ExpectFits(diagnosticsDialog, "Diagnostics");
    ExpectFits(advancedDialog, "Extra settings");
    diagnosticsDialog->Hide();
    advancedDialog->Hide();

    // Channel Configuration, which the standard products have.
    if (!frame->IsVestorVariant()) {
        OutputMapping mapping(frame, 0, wxDefaultPosition, wxDefaultSize);
        mapping.LoadSettings();
        mapping.Show();
        Settle();
        ExpectFits(&mapping, "Channel Configuration");
    }

    // Each panel's help box: on the screen with its OK button, the whole text, scrolling where it is too tall.
    BoxWatch watch;
    bool shot = false;
    watch.whileUp = [&](HelpBox& box) {
        // The light sets' help is the longest.
        if (!shot && (product == 4 || product == 0) && box.GetMessage().size() > 1200) {
            shot = true;
            SaveScreen("help-box-" + name, &box);
        }
    };
    size_t panels = 0;
    for (wxWindow* child : list->GetChildren()) {
        auto* panel = dynamic_cast<PanelBase*>(child);
        if (!panel)
            continue;
        ++panels;
        wxCommandEvent help(wxEVT_MENU, static_cast<int>(PanelBase::ID_INFO));
        help.SetEventObject(panel);
        panel->HandleWindowEvent(help);
    }
    ASSERT_GT(panels, 0u);
    ASSERT_EQ(watch.seen.size(), panels);
    for (const BoxWatch::Seen& box : watch.seen) {
        SCOPED_TRACE(box.text.substr(0, 40));
        const wxRect area = WorkArea(frame);
        EXPECT_TRUE(area.Contains(box.box)) << "box " << box.box.width << "x" << box.box.height;
        ASSERT_FALSE(box.ok.IsEmpty()) << "a box that scrolls a long text";
        EXPECT_TRUE(area.Contains(box.ok)) << "OK button at " << box.ok.y;
        EXPECT_EQ(Words(box.label), Words(box.text)) << "the whole text, wrapped";
        EXPECT_GE(box.textVirtual.y, box.textClient.y);
        EXPECT_GT(box.textClient.y, 100) << "room to read";
    }

    // About, the desktop's own message box.
    wxCommandEvent about(wxEVT_MENU, VandorFrame::ID_MENU_ABOUT);
    frame->ProcessWindowEvent(about);
    ASSERT_EQ(watch.seen.size(), panels + 1);
    const wxRect aboutBox = watch.seen.back().box;
    EXPECT_TRUE(WorkArea(frame).Contains(aboutBox)) << "About " << aboutBox.width << "x" << aboutBox.height;
    EXPECT_GT(aboutBox.height, 100);
}

// Every shown part of a window whole: each text at least as large as its words measure in its font, and each part
// inside the window that holds it. The panel list scrolls, so its parts need only lie within its whole area.
void ExpectWhole(wxWindow* window, const std::string& path)
{
    auto* list = dynamic_cast<wxScrolledWindow*>(window);
    const wxSize area = list ? list->GetVirtualSize() : window->GetClientSize();
    const wxPoint origin = list ? list->CalcUnscrolledPosition(wxPoint(0, 0)) : wxPoint(0, 0);
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        const std::string name = path + "/" + child->GetName().utf8_string();
        wxRect rect = child->GetRect();
        rect.Offset(origin);
        EXPECT_TRUE(wxRect(area).Contains(rect)) << name << " at " << rect.x << "," << rect.y << " size " << rect.width
                                                 << "x" << rect.height << " outside its window's " << area.x << "x"
                                                 << area.y;
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            text->InvalidateBestSize(); // measured now, in the font it is drawn with
            const wxSize words = text->GetBestSize();
            EXPECT_TRUE(rect.width >= words.x && rect.height >= words.y)
                << name << " \"" << text->GetLabel().utf8_string() << "\" cut: " << rect.width << "x" << rect.height
                << " for words of " << words.x << "x" << words.y;
        }
        ExpectWhole(child, name);
    }
}

// The window in the middle of its work area, to the pixel that halving an odd margin leaves.
void ExpectCentred(const wxWindow& window)
{
    const wxRect rect = window.GetRect();
    const wxRect area = WorkArea(&window);
    const int left = rect.x - area.x;
    const int right = area.GetRight() - rect.GetRight();
    const int top = rect.y - area.y;
    const int bottom = area.GetBottom() - rect.GetBottom();
    EXPECT_LE(std::abs(left - right), 1) << "at x " << rect.x << ", " << rect.width << " wide";
    EXPECT_LE(std::abs(top - bottom), 1) << "at y " << rect.y << ", " << rect.height << " high";
}

// Each shown text of each panel's header band on the line of the band's title, its first text: both are centred
// on the band's height, so a text that holds its words draws them on the title's line.
void ExpectBandTextsOnTheTitlesLine(wxWindow& list)
{
    for (wxWindow* panel : list.GetChildren()) {
        wxWindow* band = panel->FindWindow(wxT("ID_HEADERPANEL"));
        if (!band)
            continue;
        double titleLine = -1;
        for (wxWindow* child : band->GetChildren()) {
            auto* text = dynamic_cast<wxStaticText*>(child);
            if (!text || !text->IsShown())
                continue;
            const wxRect rect = text->GetRect();
            const double line = rect.y + rect.height / 2.0;
            if (titleLine < 0)
                titleLine = line;
            EXPECT_NEAR(line, titleLine, 1.0) << "\"" << text->GetLabel().utf8_string() << "\" at y " << rect.y
                                               << ", " << rect.height << " high";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ProductClasses, ScreenFitTest, ::testing::Values(0u, 3u, 4u, 5u, 7u, 8u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return "Product" + std::to_string(info.param);
                         });

// Every size the main window is drawn at, as the user sees it: each time its content is painted.
class DrawnSizes {
public:
    explicit DrawnSizes(wxWindow& frame) : frame(frame), content(*frame.GetChildren().front())
    {
        content.Bind(wxEVT_PAINT, &DrawnSizes::OnPaint, this);
    }
    ~DrawnSizes() { content.Unbind(wxEVT_PAINT, &DrawnSizes::OnPaint, this); }
    DrawnSizes(const DrawnSizes&) = delete;
    DrawnSizes& operator=(const DrawnSizes&) = delete;

    std::vector<wxSize> sizes;

private:
    void OnPaint(wxPaintEvent& event)
    {
        sizes.push_back(frame.GetSize());
        event.Skip();
    }

    wxWindow& frame;
    wxWindow& content;
};

// The main window in the states a rider meets it in: connected with and without the banner, unplugged, and
// plugged in again (its panels built anew while it is shown).
enum class Plug { In, Out, Again };

struct MainWindowCase {
    const char* name;
    uint32_t product;
    uint32_t batteryMv;
    Plug plug;
};

class MainWindowWholeTest : public FitTest, public ::testing::WithParamInterface<MainWindowCase> {
protected:
    // Brings the main window to the case's state, checking on the way that it is drawn at one size from its first
    // show on; that size is kept in firstShown.
    void Reach(const MainWindowCase& c)
    {
        UseProduct(c.product);
        Device([&](vucansim::ControllerState& s) { s.adcMv[0] = c.batteryMv; });
        {
            const DrawnSizes first(*frame);
            Connect();
            frame->HoldTimer();
            Settle();
            EXPECT_FALSE(first.sizes.empty()) << "the window was never drawn";
            for (const wxSize& size : first.sizes)
                EXPECT_EQ(size, frame->GetSize()) << "the window jumped after it was first drawn";
        }
        firstShown = frame->GetSize();
        if (c.plug != Plug::In) {
            vucansim::Simulator::instance().unplug();
            Ticks(2);
            ASSERT_FALSE(frame->IsConnected());
            Settle();
        }
        if (c.plug == Plug::Again) {
            vucansim::Simulator::instance().plugIn();
            Connect();
            frame->HoldTimer();
        }
        Ticks(2); // the banner follows the measured battery
        Settle();
        ASSERT_EQ(VandorFrameProbe(frame).IsBannerHidden(), c.batteryMv > 11500 && c.plug != Plug::Out);
    }

    wxSize firstShown;
};

TEST_P(MainWindowWholeTest, InsideTheScreenWithAllOfItsContent)
{
    const MainWindowCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Reach(c));

    ExpectFits(frame, "main window");
    ExpectWhole(frame, "main window");
    // A list that fits the screen shows all of itself; one that does not takes all the height the screen gives.
    wxScrolledWindow* list = VandorFrameProbe(frame).GetPanelList();
    const int limit = std::min(wxSystemSettings::GetMetric(wxSYS_SCREEN_Y) - 110, WorkArea(frame).height);
    if (list->GetClientSize().y < list->GetVirtualSize().y) {
        EXPECT_EQ(frame->GetSize().y, limit) << "the list scrolls while the screen has room for more of it";
    }
    ASSERT_NO_FATAL_FAILURE(SaveScreen(std::string("main-window-") + c.name));
}

// The window is centred when it is first shown and whenever a fit changes its size: at a connection, at the banner,
// at a replug.
TEST_P(MainWindowWholeTest, CentredOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(Reach(GetParam()));
    ExpectCentred(*frame);
}

INSTANTIATE_TEST_SUITE_P(States, MainWindowWholeTest,
                         ::testing::Values(MainWindowCase{"standard", 0, 12600, Plug::In},
                                           MainWindowCase{"standard_banner", 0, 10500, Plug::In},
                                           MainWindowCase{"standard_unplugged", 0, 12600, Plug::Out},
                                           MainWindowCase{"standard_plugged_again", 0, 12600, Plug::Again},
                                           MainWindowCase{"reseller", 4, 12600, Plug::In},
                                           MainWindowCase{"reseller_banner", 4, 10500, Plug::In},
                                           MainWindowCase{"reseller_unplugged", 4, 12600, Plug::Out},
                                           MainWindowCase{"reseller_plugged_again", 4, 12600, Plug::Again}),
                         [](const ::testing::TestParamInfo<MainWindowCase>& info) { return info.param.name; });

// Panels built anew while the window is shown measure in the toolkit's default font, narrower than in their own,
// until the toolkit has styled them: the window is fitted once they are, to the size of its first show.
class PluggedAgainTest : public MainWindowWholeTest {};

TEST_P(PluggedAgainTest, AtTheSizeOfItsFirstShow)
{
    ASSERT_NO_FATAL_FAILURE(Reach(GetParam()));
    EXPECT_EQ(frame->GetSize(), firstShown);
}

INSTANTIATE_TEST_SUITE_P(States, PluggedAgainTest,
                         ::testing::Values(MainWindowCase{"standard", 0, 12600, Plug::Again},
                                           MainWindowCase{"reseller", 4, 12600, Plug::Again}),
                         testsupport::CaseName());

// How the panels came to be: built at the window's first show, or built anew while it is shown.
enum class Built { FirstShow, Replug, Restore };

struct BandEdgeCase {
    const char* name;
    uint32_t product;
    Built built;
};

class BandEdgeTest : public FitTest, public ::testing::WithParamInterface<BandEdgeCase> {
protected:
    // Brings the main window to the case's panels, the Extra settings dialog closed again.
    void Reach(const BandEdgeCase& c)
    {
        UseProduct(c.product);
        Connect();
        frame->HoldTimer();
        Settle();
        if (c.built == Built::Replug) {
            vucansim::Simulator::instance().unplug();
            Ticks(2);
            ASSERT_FALSE(frame->IsConnected());
            Settle();
            vucansim::Simulator::instance().plugIn();
            Connect();
            frame->HoldTimer();
        } else if (c.built == Built::Restore) {
            wxCommandEvent menu(wxEVT_MENU, VandorFrame::ID_MENU_EXTRASETTINGS);
            frame->ProcessWindowEvent(menu);
            Settle();
            auto* restore = dynamic_cast<wxButton*>(wxWindow::FindWindowByName(wxT("ID_BUTTON2"), advancedDialog));
            ASSERT_NE(restore, nullptr);
            wxCommandEvent press(wxEVT_BUTTON, restore->GetId());
            press.SetEventObject(restore);
            restore->HandleWindowEvent(press);
            ASSERT_TRUE(Boxes().empty()) << "the restore went through";
            advancedDialog->Hide();
        }
        Settle();
    }
};

// Each panel's grey header band spans the panel list's width less the panel's own border, as at the first show, also
// where the list scrolls and the panels were built anew while the window was shown: a band stopping short leaves a
// white strip at the list's right edge and moves the texts on its right.
TEST_P(BandEdgeTest, HeaderBandsReachTheListsRightEdge)
{
    const BandEdgeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Reach(c));
    wxScrolledWindow* list = VandorFrameProbe(frame).GetPanelList();
    const wxRect shown(list->ClientToScreen(wxPoint(0, 0)), list->GetClientSize());
    wxImage screen;
    ASSERT_NO_FATAL_FAILURE(ScreenNow(screen));
    const std::string grey = wxColour(164, 164, 164).GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
    size_t bands = 0;
    for (wxWindow* panel : list->GetChildren()) {
        wxWindow* band = panel->FindWindow(wxT("ID_HEADERPANEL"));
        ASSERT_NE(band, nullptr) << panel->GetName().utf8_string();
        ++bands;
        const wxRect rect = band->GetScreenRect();
        const int left = rect.GetLeft() - shown.GetLeft();
        EXPECT_EQ(shown.GetRight() - rect.GetRight(), left)
            << "band " << rect.x << ".." << rect.GetRight() << " in the list's " << shown.x << ".." << shown.GetRight();
        // What the rider sees: the band's grey in the last column it should cover, on its top row.
        const wxPoint edge(shown.GetRight() - left, rect.GetTop());
        if (!shown.Contains(edge))
            continue; // scrolled out of view
        const wxColour seen(screen.GetRed(edge.x, edge.y), screen.GetGreen(edge.x, edge.y),
                            screen.GetBlue(edge.x, edge.y));
        EXPECT_EQ(seen.GetAsString(wxC2S_HTML_SYNTAX).utf8_string(), grey) << "at " << edge.x << "," << edge.y;
    }
    EXPECT_GT(bands, 0u);
    ASSERT_NO_FATAL_FAILURE(SaveScreen(std::string("band-edge-") + c.name));
}

INSTANTIATE_TEST_SUITE_P(Rebuilds, BandEdgeTest,
                         ::testing::Values(BandEdgeCase{"standard_first_show", 0, Built::FirstShow},
                                           BandEdgeCase{"standard_replug", 0, Built::Replug},
                                           BandEdgeCase{"standard_restore", 0, Built::Restore},
                                           BandEdgeCase{"reseller_first_show", 4, Built::FirstShow},
                                           BandEdgeCase{"reseller_replug", 4, Built::Replug},
                                           BandEdgeCase{"reseller_restore", 4, Built::Restore}),
                         testsupport::CaseName());

class MainWindowPlaceTest : public FitTest {};

// Where the rider put the window it stays through a fit that keeps its size; a fit that changes its size centres it.
TEST_F(MainWindowPlaceTest, WhereTheRiderPutItUntilAFitChangesItsSize)
{
    Connect();
    frame->HoldTimer();
    Settle();
    ExpectCentred(*frame);
    const wxSize fitted = frame->GetSize();
    const wxPoint corner = WorkArea(frame).GetTopLeft();
    frame->Move(corner);
    Settle();
    ASSERT_EQ(frame->GetPosition(), corner);
    frame->RelayoutToScreen();
    Settle();
    EXPECT_EQ(frame->GetPosition(), corner) << "moved by a fit to the same size";
    frame->SetSize(wxSize(frame->GetMinSize().x, fitted.y / 2));
    Settle();
    ASSERT_NE(frame->GetSize(), fitted);
    frame->RelayoutToScreen();
    Settle();
    ASSERT_EQ(frame->GetSize(), fitted);
    ExpectCentred(*frame);
}

// How a rider makes the main window wider again once its border was dragged to the narrowest it takes.
enum class Resize {
    Drag,     ///< the border dragged back, then out to the screen's width
    Maximise, ///< the window manager's maximise button, then restore (a bare server has none)
};

struct BandCase {
    const char* name;
    uint32_t product;
    Resize resize;
};

class BandTextTest : public FitTest, public ::testing::WithParamInterface<BandCase> {};

// The header bands' texts are set smaller where a band is narrow and back in their own size where it is wide again:
// at every size the rider gives the window they stay whole and on the line of their band's title.
TEST_P(BandTextTest, WholeOnTheTitlesLineAtEverySize)
{
    const BandCase& c = GetParam();
    UseProduct(c.product);
    Connect();
    frame->HoldTimer();
    // The brake band's longest hint where there is one: Brake Light at 90 % with "California legal with Emergency
    // Stop Signal".
    const auto config = frame->connectedDevice.GetCurrentConfiguration();
    config->SetBrightness(0, BRIGHTNESS_BRAKE, 90);
    config->SetBrakeFlashingMode(BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP);
    config->ApplyChanges();
    frame->RefreshChannelPanels();
    Settle();
    const wxSize first = frame->GetSize();
    const int screenWidth = WorkArea(frame).width;
    std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"first", [] {}}, {"narrowest", [&] { frame->SetSize(wxSize(frame->GetMinSize().x, first.y)); }}};
    if (c.resize == Resize::Drag) {
        steps.emplace_back("first-again", [&] { frame->SetSize(first); });
        steps.emplace_back("screen-wide", [&] { frame->SetSize(wxSize(screenWidth, first.y)); });
    } else {
        steps.emplace_back("maximised", [&] { frame->Maximize(true); });
        steps.emplace_back("restored", [&] { frame->Maximize(false); });
    }
    for (const auto& step : steps) {
        SCOPED_TRACE(step.first);
        step.second();
        Settle();
        ExpectWhole(frame, "main window");
        ExpectBandTextsOnTheTitlesLine(*VandorFrameProbe(frame).GetPanelList());
        ASSERT_NO_FATAL_FAILURE(SaveScreen(std::string("band-texts-") + c.name + "-" + step.first));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BandTextTest,
                         ::testing::Values(BandCase{"brake_hint_dragged", 0, Resize::Drag},
                                           BandCase{"brake_hint_maximised", 0, Resize::Maximise},
                                           BandCase{"light_sets_dragged", 4, Resize::Drag},
                                           BandCase{"light_sets_maximised", 4, Resize::Maximise}),
                         testsupport::CaseName());

class RebuildTest : public FitTest {};

// The main window draws only inside itself, also where its panels are rebuilt the moment it is shown, before a window
// manager has put it on the screen: a button drawn before it has a surface of its own would land on the screen's
// top-left corner.
TEST_F(RebuildTest, PanelsDrawNothingOutsideTheWindow)
{
    const wxRect corner(0, 0, 150, 30);
    wxImage before;
    ASSERT_NO_FATAL_FAILURE(ScreenNow(before));
    Connect();
    frame->RefreshChannelPanels();
    Settle();
    wxImage now;
    ASSERT_NO_FATAL_FAILURE(ScreenNow(now));
    const wxImage empty = before.GetSubImage(corner);
    const wxImage after = now.GetSubImage(corner);
    if (frame->GetScreenRect().Inflate(0, 30).Intersects(corner))
        GTEST_SKIP() << "the window itself covers the corner";
    EXPECT_TRUE(std::equal(empty.GetData(), empty.GetData() + corner.width * corner.height * 3, after.GetData()))
        << "something was drawn on the screen's top-left corner";
}

class WindowsFitTest : public FitTest {};

TEST_F(WindowsFitTest, SplashScreenFits)
{
    splash->Show();
    Settle();
    ExpectFits(splash, "splash screen");
    EXPECT_EQ(splash->GetSize(), splash->GetBestSize()) << "the designer's size";
}

// The update dialog takes the size of its page: a long page is cut to the screen and scrolls.
TEST_F(WindowsFitTest, UpdateDialogFitsItsPage)
{
    wxString longPage;
    for (int i = 0; i < 120; ++i)
        longPage += wxString::Format("<p>Release note %d: what changed in this firmware.</p>", i);
    struct Case {
        const char* what;
        wxString page;
        bool scrolls;
    };
    const Case cases[] = {
        {"short page", "<p>Your vuCAN is up to date.</p>", false},
        {"long page", longPage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* dialog = new CHtmlDialog(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(400, 300),
                                       wxCAPTION | wxRESIZE_BORDER | wxTAB_TRAVERSAL | 4);
        dialog->SetPage(c.page);
        dialog->Show();
        Settle();
        ExpectFits(dialog, "update dialog");
        auto* html = wxDynamicCast(dialog->FindWindow(wxT("htmlWindow")), wxHtmlWindow);
        ASSERT_NE(html, nullptr);
        const int pageHeight = html->GetInternalRepresentation()->GetHeight();
        if (c.scrolls) {
            EXPECT_LT(html->GetClientSize().y, pageHeight);
            EXPECT_GE(html->GetVirtualSize().y, pageHeight) << "the rest of the page scrolls into view";
            ASSERT_NO_FATAL_FAILURE(SaveScreen("update-dialog-long-page"));
        } else {
            EXPECT_EQ(html->GetClientSize().y, pageHeight) << "as tall as its page";
        }
        wxWindow* ok = dialog->FindWindow(wxID_OK);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(WorkArea(dialog).Contains(ok->GetScreenRect()));
        dialog->Destroy();
        Settle();
    }
}

// The box that names the log folder when it cannot be shown (the desktop has no launcher here).
TEST_F(WindowsFitTest, LogFolderBoxFits)
{
    const wxString root = wxFileName::CreateTempFileName("fit-home");
    wxRemoveFile(root);
    ASSERT_TRUE(wxMkdir(root));
    testsupport::ScopedEnvironment environment;
    environment.set("HOME", root.utf8_string());
    environment.set("PATH", (root + "/bin").utf8_string());
    ASSERT_TRUE(wxFileName::Mkdir(wxStandardPaths::Get().GetUserDataDir(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    {
        BoxWatch watch;
        watch.whileNativeUp = [&](wxDialog&) {
            if (watch.seen.size() == 2)
                SaveScreen("log-folder-box");
        };
        frame->ShowLogUploadInstructions();
        for (int round = 0; round < 3000 && watch.seen.size() < 2; ++round) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        ASSERT_EQ(watch.seen.size(), 2u);
        EXPECT_EQ(watch.seen[1].text.rfind("The log folder could not be opened.", 0), 0u);
        for (const BoxWatch::Seen& box : watch.seen)
            EXPECT_TRUE(WorkArea(frame).Contains(box.box)) << box.box.width << "x" << box.box.height;
    }
    wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
}

} // namespace
} // namespace frametest

