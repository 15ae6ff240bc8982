// The header at the top of the main window: the maker's look or the reseller's, each with a menu button.
#pragma once

class wxPanel;
class wxWindow;

/// Both product headers, built once; the product shows one of them. The toolkit owns the windows.
class ProductHeader {
public:
    /// Window ids of the two headers' panels, logos and menu buttons.
    struct Ids {
        long standardPanel, productLogo, standardMenuButton;
        long resellerPanel, makerLogo, resellerLogo, resellerMenuButton;
    };

    /// Builds both header panels in parent; ShowProductLook chooses the one shown.
    ProductHeader(wxWindow* parent, const Ids& ids);

    /// Shows the reseller's header or the standard one, and hides the other.
    void ShowProductLook(bool reseller);
    /// The standard header panel.
    wxPanel* GetStandard() const { return standard; }
    /// The reseller header panel.
    wxPanel* GetReseller() const { return reseller; }

private:
    void BuildStandard(wxWindow* parent, const Ids& ids);
    void BuildReseller(wxWindow* parent, const Ids& ids);

    wxPanel* standard = nullptr;
    wxPanel* reseller = nullptr;
};
