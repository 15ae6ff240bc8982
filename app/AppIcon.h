#pragma once
// The program's 256 px window icon, decoded once for all its windows.
class wxTopLevelWindow;
class wxWindow;

/// Gives windows the program's icon. The main window decodes the built-in image; its dialogs share what it holds
/// instead of decoding the image again.
class AppIcon {
public:
    /// Sets the icon of window: the icons of parent when it is a top-level window that has them, otherwise the
    /// built-in image "app_icon" decoded now.
    static void Apply(wxTopLevelWindow& window, const wxWindow* parent = nullptr);
};
