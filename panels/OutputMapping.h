#pragma once
// Modal dialog that chooses which function each of the four outputs serves, one row per fixed alternative.
#include <wx/dialog.h>

class VandorFrame;
class wxPanel;
class wxStaticBitmap;

/// The channel-mapping dialog: four alternatives of the output assignment, one row each, chosen by a click or
/// from the keyboard and stored by OK. The main window creates it for each use and deletes it after ShowModal.
class OutputMapping : public wxDialog {
public:
    /// Alternatives (output assignment values 0 to 3).
    static constexpr int kAlternatives = 4;
    /// Outputs shown per alternative.
    static constexpr int kOutputs = 4;

    /// Builds the dialog; only the parent is used, and it must be the main window.
    OutputMapping(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);

    /// Shows the rows that fit the connected product and selects the stored assignment.
    void LoadSettings();
    /// Selects the alternative and unselects the others; values outside 0 to 3 do nothing.
    void SelectAlternative(int value);
    /// Gives the alternative the unselected look and clears its flag; values outside 0 to 3 do nothing.
    void UnselectAlternative(int value);

    /// Left button released over row "1".
    void OnRow1LeftUp(wxMouseEvent& event);
    /// Pointer entered row "1".
    void OnRow1MouseEnter(wxMouseEvent& event);
    /// Pointer left row "1".
    void OnRow1MouseLeave(wxMouseEvent& event);
    /// Left button released over row "2".
    void OnRow2LeftUp(wxMouseEvent& event);
    /// Pointer entered row "2".
    void OnRow2MouseEnter(wxMouseEvent& event);
    /// Pointer left row "2".
    void OnRow2MouseLeave(wxMouseEvent& event);
    /// Left button released over row "3".
    void OnRow3LeftUp(wxMouseEvent& event);
    /// Pointer entered row "3".
    void OnRow3MouseEnter(wxMouseEvent& event);
    /// Pointer left row "3".
    void OnRow3MouseLeave(wxMouseEvent& event);
    /// Left button released over row "4".
    void OnRow4LeftUp(wxMouseEvent& event);
    /// Pointer entered row "4".
    void OnRow4MouseEnter(wxMouseEvent& event);
    /// Pointer left row "4".
    void OnRow4MouseLeave(wxMouseEvent& event);
    /// OK: pauses polling, stores the selected alternative and ends the dialog with wxID_OK.
    void OnOk(wxMouseEvent& event);
    /// CANCEL: ends the dialog with wxID_ABORT; nothing is stored.
    void OnCancel(wxMouseEvent& event);

    /// Keys: Escape as CANCEL, Return as OK, Tab, Shift+Tab and the arrows move among the rows, Space chooses.
    void OnKey(wxKeyEvent& event);
    /// Whether OK failed to store the choice because the link to the controller failed.
    bool StoreFailed() const { return storeFailed; }

    /// Whether the alternative's selection flag is set (false outside 0 to 3).
    bool IsSelected(int value) const;
    /// The row panel of an alternative (null outside 0 to 3).
    wxPanel* GetRow(int value) const;
    /// The name of the image an alternative's picture shows: index 0 the indicator, 1 to 4 the outputs.
    wxString GetPictureName(int value, int picture) const;

private:
    void BuildHeader(wxPanel* parent, wxSizer* sizer);
    wxPanel* BuildAlternativeRow(wxPanel* parent, int value);
    wxPanel* BuildThreeWireRow(wxPanel* parent);
    void BindHandlers();
    void SetPicture(int value, int picture, const wxString& name);
    void SetRowShade(int value, const wxColour& shade);
    void RowLeftUp(int value);
    void RowMouseEnter(int value);
    void RowMouseLeave(int value);
    bool IsThreeWireModel() const;
    bool IsOffered(int value) const;
    void MoveKeyboardRow(int step);
    void Confirm();
    void EndFailedStore();

    VandorFrame* mainWindow = nullptr;
    // Only SelectAlternative and UnselectAlternative write them; they start clear so that OK stores nothing
    // unless a row was selected.
    bool selected[kAlternatives] = {false, false, false, false};
    bool storeFailed = false;
    int keyboardRow = -1;
    wxPanel* rows[kAlternatives] = {};
    wxPanel* threeWireRow = nullptr;
    wxStaticBitmap* pictures[kAlternatives][1 + kOutputs] = {};
    wxString pictureNames[kAlternatives][1 + kOutputs];
};
