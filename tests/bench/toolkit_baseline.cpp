// The yardstick for the tool's own cost: a minimal toolkit program with a few controls and a 200 ms timer, so
// the bench can tell the tool's start-up, idle CPU and memory apart from what the toolkit itself takes.
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/wx.h>

namespace {

class BaselineFrame : public wxFrame {
public:
    BaselineFrame() : wxFrame(nullptr, wxID_ANY, wxT("Toolkit Baseline")), timer_(this)
    {
        auto* panel = new wxPanel(this);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        label_ = new wxStaticText(panel, wxID_ANY, wxT("Ticks: 0"));
        sizer->Add(label_, 0, wxALL, 5);
        sizer->Add(new wxSlider(panel, wxID_ANY, 50, 0, 100), 0, wxEXPAND | wxALL, 5);
        sizer->Add(new wxButton(panel, wxID_ANY, wxT("Button")), 0, wxALL, 5);
        panel->SetSizer(sizer);
        sizer->SetSizeHints(this);
        Bind(wxEVT_TIMER, &BaselineFrame::OnTimer, this);
        timer_.Start(200);
    }

private:
    // Like the tool's tick: some work each time, but the label only changes when its text does.
    void OnTimer(wxTimerEvent&)
    {
        ++ticks_;
        const wxString text = wxString::Format(wxT("Ticks: %d"), ticks_ / 25);
        if (label_->GetLabel() != text)
            label_->SetLabel(text);
    }

    wxTimer timer_;
    wxStaticText* label_ = nullptr;
    int ticks_ = 0;
};

class BaselineApp : public wxApp {
public:
    bool OnInit() override
    {
        (new BaselineFrame)->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BaselineApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
