// The process entry: the toolkit's main creates the one VandorApp and runs it.
#include "app/VandorApp.h"

wxIMPLEMENT_APP(VandorApp);
