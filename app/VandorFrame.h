#pragma once
#include "app/config/ConnectedDevice.h"
#include "link/CHIDPort.h"
#include "link/DeliveryWatch.h"
#include "link/DeviceVersions.h"
#include "link/vuCANInterface.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <wx/colour.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/timer.h>

class Advanced;
class CUpdater;
class Diagnostics;
class OutputMapping;
class ProductHeader;
class StatusBanner;
class wxBoxSizer;
class wxChildFocusEvent;
class wxWindowCreateEvent;
class wxPanel;
class wxScrolledWindow;
namespace zelutil {
class Exception;
}

class PanelBase;
class HornPanel;
class AccessoryPanel;
class BrakePanel;
class AuxLightsPanel;

/// Queued to the main window after every settings change; its handler writes what the configuration marks dirty.
wxDECLARE_EVENT(EVT_SETTINGS_CHANGED, wxCommandEvent);

/// The program's version, "1903.1".
extern const wxString appVersion;

/// The one Diagnostics dialog, created and deleted by the main window; null outside its life.
extern Diagnostics* diagnosticsDialog;

/// The one extra-settings dialog, created and deleted by the main window; null outside its life.
extern Advanced* advancedDialog;

/// The channel-mapping dialog while "Channel Configuration" runs; null otherwise.
extern OutputMapping* outputMappingDialog;

/// The program's only frame: header, status banner and channel panel area; owns the controller link and runs the
/// 200 ms connection state machine that connects, checks and polls the controller.
class VandorFrame : public wxFrame {
public:
    /// Update-client progress events.
    static const long ID_UPDATE_PROGRESS;
    /// Product logo of the standard header.
    static const long ID_STATICBITMAP17;
    /// Menu button of the standard header.
    static const long ID_BUTTON1;
    /// Standard header panel.
    static const long ID_PANEL2;
    /// Maker logo of the reseller header.
    static const long ID_STATICBITMAP25;
    /// Reseller logo.
    static const long ID_STATICBITMAP26;
    /// Menu button of the reseller header.
    static const long ID_BUTTON7;
    /// Reseller header panel.
    static const long ID_PANEL14;
    /// Status text of the banner.
    static const long ID_STATICTEXT65;
    /// Status banner panel.
    static const long ID_PANEL3;
    /// Scrolled area of the channel panels.
    static const long ID_SCROLLEDWINDOW1;
    /// Main panel.
    static const long ID_PANEL1;
    /// Owner id of the connection timer.
    static const long ID_CONNECTIONTIMER;
    /// Menu item "Diagnostics".
    static const long ID_MENU_DIAGNOSTICS;
    /// Menu item "Extra settings".
    static const long ID_MENU_EXTRASETTINGS;
    /// Menu item "Channel Configuration".
    static const long ID_MENU_CHANNELCONFIGURATION;
    /// Menu item "Upload logs".
    static const long ID_MENU_UPLOADLOGS;
    /// Menu item "About".
    static const long ID_MENU_ABOUT;
    /// Role id of the auxiliary-lights panel; window id of both auxiliary-light panels.
    static const long ID_AUXLIGHTSPANEL;
    /// Made and used by nothing.
    static const long ID_SPARE;
    /// Role id of the horn panel; window id of both horn panels.
    static const long ID_HORNPANEL;
    /// Role id of the brake panel; window id of both brake panels.
    static const long ID_BRAKEPANEL;
    /// Role id and window id of the accessory panel.
    static const long ID_ACCESSORYPANEL;
    /// Role id of the reseller's light-set-one panel.
    static const long ID_VESTORAUXLIGHTS1PANEL;
    /// Role id of the reseller's light-set-two panel.
    static const long ID_VESTORAUXLIGHTS2PANEL;
    /// Role id of the reseller's horn panel.
    static const long ID_VESTORHORNPANEL;
    /// Role id of the reseller's brake panel.
    static const long ID_VESTORBRAKEPANEL;

    /// Builds the window hidden, starts the connection timer and queues the first attempt for the main loop.
    explicit VandorFrame(wxWindow* parent);
    /// Deletes the dialogs it made; children go with the toolkit.
    ~VandorFrame() override;

    /// Queues one settings-changed event to this window.
    void PostSettingsChanged();
    /// Writes the dirty settings of the current configuration (one retry on a link failure).
    void OnUpdateDeviceSettings(wxCommandEvent& event);
    /// True for the reseller's products (4, 5, 7, 8).
    bool IsVestorVariant();
    /// Fits the frame to its content, no taller than the screen allows and within the screen's work area.
    void RelayoutToScreen();
    /// Shows the status banner if it is hidden.
    void ShowStatusBanner();
    /// Hides the status banner if it is shown.
    void HideStatusBanner();
    /// What follows the log upload's instructions.
    enum class AfterLogUpload {
        GoOn, ///< the program goes on: a folder that cannot be opened is told from the event loop
        Exit  ///< the program exits next: the launcher is waited for, so that its failure is told before
    };
    /// Longest wait for the log folder's launcher before an exit; a launcher may run as long as the file manager
    /// it started.
    static constexpr int64_t kLogFolderWaitMillis = 5000;
    /// Tells the user how to send the logs, then opens the log folder.
    void ShowLogUploadInstructions(AfterLogUpload then = AfterLogUpload::GoOn);

    /// One tick of the connection state machine.
    void OnConnectionTimer(wxTimerEvent& event);
    /// True while a controller is connected.
    bool IsConnected() const { return serialNumber != 0; }
    /// Stops the polling road until ResumeDevicePolling.
    void PauseDevicePolling() { pollingPaused = true; }
    /// Lets the polling road run again.
    void ResumeDevicePolling() { pollingPaused = false; }
    /// Starts the connection timer again (200 ms, continuous).
    void RestartTimer();

    /// Sets the banner text and visibility from the connection and the last measured voltages.
    void UpdateStatusBanner();
    /// Returns when the firmware is current; otherwise throws zelutil::Exception with code 0, 1 or 2.
    void CheckFirmwareVersion();

    /// Deletes the channel panels and builds those of the product and output assignment, labelled with the
    /// fuse ratings read from the controller (a channel that cannot be read: its rating as last known).
    void BuildChannelPanels();
    /// Builds the channel panels again from the current configuration.
    void RefreshChannelPanels() { BuildChannelPanels(); }
    /// Shows or hides each panel's fuse warning from the stored fuse states.
    void UpdateFuseStates();
    /// Takes "Channel Configuration" out of the menu for good on a reseller product.
    void RemoveChannelConfigurationItem();
    /// Writes a fuse rating (amperes, 8 for 7.5 A) to the channels of a panel role while connected; a failure is
    /// logged and shown, then thrown on as zelutil::IOException.
    void SetChannelFuse(int roleId, unsigned int amps);
    /// Writes each shown panel's default fuse rating and labels the fuse button of each panel whose writes all
    /// went out, also when a later one fails.
    void ApplyDefaultFuses();
    /// Labels each shown panel, and the channels it serves, with its default fuse rating, as a completed restore
    /// leaves them, without writing anything.
    void ShowDefaultFuseLabels();
    /// Has the brake panel show the hint of the stored flashing mode and speed threshold.
    void RefreshBrakeModeHint();
    /// Stops the connection timer for a nested event loop of a panel; true when it was running.
    bool HoldTimer();

    /// Pops the menu up at the mouse position.
    void OnMenuButton(wxCommandEvent& event);
    /// Scrolls the panel area wherever the wheel is turned over the frame.
    void OnChildMouseWheel(wxMouseEvent& event);
    /// Shows the Diagnostics dialog (not modal).
    void OnDiagnostics(wxCommandEvent& event);
    /// Shows the extra-settings dialog (not modal) with the current values.
    void OnExtraSettings(wxCommandEvent& event);
    /// Runs the channel-mapping dialog and, after OK, applies the new mapping to the controller.
    void OnChannelConfiguration(wxCommandEvent& event);
    /// What a dropped connection takes with it besides the serial number; combined with |.
    enum DropFlags : unsigned {
        DropKeepsPort = 1,     ///< the port stays open
        DropClearsFuses = 2,   ///< the fuse warnings are cleared and shown so
        DropRestartsTimer = 4, ///< the connection timer starts again
    };
    /// Ends the connection (the next ticks connect and reload again): forgets the serial number, closes the port
    /// unless told otherwise, and logs readError as the reason when given.
    void DropConnection(unsigned how = 0, const zelutil::Exception* readError = nullptr);
    /// Offers the panels, the settings dialogs and their menu entries only while a controller is connected; at a
    /// connection an open extra-settings dialog shows the controller's values.
    void ShowConnectionState(bool connected);
    /// Marks the start of a change of several commands: the mark tells later whether any of them may have reached
    /// the controller.
    DeliveryWatch WatchDelivery() const { return DeliveryWatch(hidPort); }
    /// Drops the connection and tells the user what became of a change that the link cut short: not stored while
    /// none of it may have reached the controller, otherwise not complete, with the settings read again at the
    /// next connection.
    void ReportChangeCutShort(const DeliveryWatch& change);
    /// The "Upload logs" menu entry.
    void OnUploadLogs(wxCommandEvent& event);
    /// Shows the About box.
    void OnAbout(wxCommandEvent& event);
    /// Asks the application to exit.
    void OnClose(wxCloseEvent& event);
    /// Keeps the frame's own child-focus handling from running.
    void OnChildFocus(wxChildFocusEvent& event);

    /// The About box's text for the current state.
    wxString AboutText();

    /// Background of the channel panels' header bands and info buttons and of the reseller over-ride boxes: the
    /// panels' header grey.
    wxColour buttonColour;
    /// The record of the connected controller.
    ConnectedDevice connectedDevice;
    /// The controller command set on hidPort.
    qorcode::vuCANInterface deviceInterface;

private:
    friend class VandorFrameProbe; // what the tests read of the inside

    void BuildWindowTree();
    void BindHandlers();
    void OnRealized(wxWindowCreateEvent& event);
    void RefitWhenStyled(wxTimerEvent& event);
    wxSize FitToContent();
    void NarrowPanels(int by);
    void OnPanelListPaint(wxPaintEvent& event);

    // Channel panels and fuses.
    void ReadFuseLabels(wxString (&labels)[4]);
    void BuildStandardPanels(const wxString (&labels)[4]);
    void BuildResellerPanels(const wxString (&labels)[4]);
    void ShowProductLook(bool reseller);
    void FocusFirstControl();
    void WriteChannelFuse(uint8_t channel, uint8_t amps);
    /// The channel bits of a panel role under the current product and assignment.
    unsigned ChannelsOfRole(long roleId);
    /// A shown panel's role and default fuse rating in amperes.
    struct DefaultFuse {
        PanelBase* panel;
        long role;
        unsigned amps;
    };
    /// Fills in the default fuse ratings of the product's panels, in the order they are written; returns how many.
    int DefaultFuses(DefaultFuse (&defaults)[4]);
    void ShowFuseState(PanelBase* panel, bool tripped, const char* message);

    // Connection state machine.
    void PollConnectedDevice();
    void IdentifyDevice();
    void FirstAttempt();
    bool ReadIdentity();
    bool ReadProductId();
    bool CheckFaultWhileConnecting();
    bool LoadConfiguration();
    bool RestoreAfterUpdate();
    bool CheckFirmware();
    void CompleteConnection();
    void ShowMeasuredState();
    void ActOnFaultCode(uint32_t code);
    int AskForRecovery();
    bool BootloaderAnswers();
    /// What a recovery does with a write-back of the user's settings still pending from an accepted update.
    enum class PendingWriteBack { Drop, Keep };
    void OfferRecovery(PendingWriteBack pending);
    void ExitAfterError(const zelutil::Exception& e);
    void ActOnFirmwareVerdict(const zelutil::Exception& verdict);
    void AcceptUpdate();
    void HandOverToUpdater();
    void ExitApplication();
    void StopTimer();
    void SetSplashStatus(const wxString& text);
    bool SplashHasBoxOpen() const;
    wxString VersionLine() const;
    static uint32_t SerialFromReply(const qorcode::Response& reply);
    static wxString MessageOf(const zelutil::Exception& e);
    wxString FormatWithVersions(const wxString& format) const;

    wxString serialText;
    qorcode::DeviceVersions deviceVersions;
    CUpdater* updater = nullptr;
    wxMenuItem* channelConfigurationItem = nullptr;
    wxMenu popupMenu;
    wxBoxSizer* panelSizer = nullptr;
    wxPanel* mainPanel = nullptr;
    wxBoxSizer* mainSizer = nullptr;
    std::unique_ptr<ProductHeader> header;
    std::unique_ptr<StatusBanner> banner;
    wxScrolledWindow* scrolledArea = nullptr;
    wxTimer connectionTimer;
    HornPanel* hornPanel = nullptr;
    AccessoryPanel* accessoryPanel = nullptr;
    BrakePanel* brakePanel = nullptr;
    AuxLightsPanel* auxLightsPanel = nullptr;
    // The reseller panels as their base: the fuse code needs nothing more of them.
    PanelBase* vestorHornPanel = nullptr;
    PanelBase* vestorBrakePanel = nullptr;
    PanelBase* vestorAuxLights1Panel = nullptr;
    PanelBase* vestorAuxLights2Panel = nullptr;
    qor::CHIDPort hidPort;
    // The fuse label of each channel as last read from the controller or written to it since the connection
    // began (empty: not known); a build whose read fails shows it instead of a rating nobody read.
    wxString knownFuseLabels[4];
    // A channel configuration whose posted settings write is still to run: that write ends the change.
    std::optional<DeliveryWatch> mappingInFlight;
    uint32_t serialNumber = 0;
    uint32_t connectFailureCount = 0;
    uint32_t readFailureCount = 0;
    bool restoreAfterUpdate = false;
    bool faultHandled = false;
    bool pollingPaused = false;
    bool ticked = false; // a tick has run: the early first attempt is not needed
    int screenHeight = 0;
    bool realized = false; // the window has been realized: its texts measure in their fonts once styled
    // A fit taken again while windows built or shown meanwhile wait for the toolkit's styling.
    wxTimer refitTimer;
    static constexpr int kRefitMillis = 20;
    static constexpr int kMostRefits = 25;
    int refitsLeft = kMostRefits;
    // Versions when the update was accepted: the write-back compares against these, so an identification that
    // was cut short after the update cannot hide the change.
    uint16_t updateVersionAMinor = 0;
    uint16_t updateVersionDMinor = 0;

    wxDECLARE_EVENT_TABLE();
};
