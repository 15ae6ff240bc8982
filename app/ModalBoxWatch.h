// Knows whether a modal box is up, whoever opened it and however it came (a handler, or a report that arrives later).
#pragma once
#include <wx/modalhook.h>

/// Counts the modal dialogs that are up. Registered before any other hook, it hears last of a dialog: one that
/// another hook answers without showing it is never counted, and so never left counted.
class ModalBoxWatch : public wxModalDialogHook {
public:
    /// Registers at once.
    ModalBoxWatch();
    /// Unregisters.
    ~ModalBoxWatch() override;
    ModalBoxWatch(const ModalBoxWatch&) = delete;
    ModalBoxWatch& operator=(const ModalBoxWatch&) = delete;

    /// How many modal dialogs are up now.
    int Up() const { return up; }

protected:
    /// A dialog is shown modally: counted, and shown as usual.
    int Enter(wxDialog* dialog) override;
    /// Its modal run ended.
    void Exit(wxDialog* dialog) override;

private:
    int up = 0;
};
