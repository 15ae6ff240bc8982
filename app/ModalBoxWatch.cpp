// The count of modal dialogs that are up.
#include "app/ModalBoxWatch.h"

ModalBoxWatch::ModalBoxWatch()
{
    Register();
}

ModalBoxWatch::~ModalBoxWatch()
{
    Unregister();
}

int ModalBoxWatch::Enter(wxDialog*)
{
    ++up;
    return wxID_NONE;
}

void ModalBoxWatch::Exit(wxDialog*)
{
    if (up > 0)
        --up;
}
