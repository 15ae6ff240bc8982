#pragma once
// Message boxes answered in place of the user, so that tests neither block nor show anything.
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

namespace testsupport {

/// One message box as it would have been shown.
struct CaughtBox {
    std::string message;
    std::string caption;
    long style;
    wxWindow* parent;
};

/// What becomes of a modal dialog that is not a message box.
enum class OtherDialogs {
    Confirm, ///< answered with OK like a box
    Show,    ///< shown as usual
    Fail,    ///< fails the test and is cancelled
};

/// Answers every message box and keeps what it said. OK boxes are confirmed; Yes/No boxes take the next scripted
/// answer, or the given default when none is left. Box may extend CaughtBox with what a suite notes in note().
template <typename Box = CaughtBox>
class BoxCatcher : public wxModalDialogHook {
public:
    /// Not registered yet: see Register(), or ScopedBoxCatcher.
    explicit BoxCatcher(OtherDialogs others = OtherDialogs::Confirm, int unscriptedYesNo = wxID_NO)
        : others_(others), unscriptedYesNo_(unscriptedYesNo)
    {
    }

    /// The boxes shown, in order.
    std::vector<Box> boxes;
    /// Answers of the next Yes/No boxes (wxID_YES or wxID_NO), in order.
    std::deque<int> answers;

    /// Changes what becomes of modal dialogs that are not message boxes.
    void setOtherDialogs(OtherDialogs others) { others_ = others; }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (!box)
            return answerOther(*dialog);
        Box caught;
        CaughtBox& plain = caught;
        plain = {box->GetMessage().utf8_string(), box->GetCaption().utf8_string(), box->GetMessageDialogStyle(),
                 dialog->GetParent()};
        note(caught, *box);
        boxes.push_back(caught);
        if (!(plain.style & wxYES_NO))
            return wxID_OK;
        if (answers.empty())
            return unscriptedYesNo_;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Exit(wxDialog*) override {}

    /// Fills in a suite's own fields of a box while it would be up.
    virtual void note(Box&, wxMessageDialogBase&) {}

private:
    int answerOther(wxDialog& dialog)
    {
        switch (others_) {
        case OtherDialogs::Confirm:
            return wxID_OK;
        case OtherDialogs::Show:
            return wxID_NONE;
        case OtherDialogs::Fail:
            break;
        }
        ADD_FAILURE() << "unexpected modal dialog " << dialog.GetTitle().utf8_string();
        return wxID_CANCEL;
    }

    OtherDialogs others_;
    int unscriptedYesNo_;
};

/// A BoxCatcher that answers for as long as it lives.
template <typename Box = CaughtBox>
class ScopedBoxCatcher : public BoxCatcher<Box> {
public:
    /// Registers at once.
    explicit ScopedBoxCatcher(OtherDialogs others = OtherDialogs::Confirm, int unscriptedYesNo = wxID_NO)
        : BoxCatcher<Box>(others, unscriptedYesNo)
    {
        this->Register();
    }
    ~ScopedBoxCatcher() override { this->Unregister(); }
};

} // namespace testsupport
