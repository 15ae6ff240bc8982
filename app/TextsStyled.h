// Whether the texts of a window tree measure in their own fonts yet.
#pragma once

class wxWindow;

/// False while a shown text under window still measures in the toolkit's default font instead of its own, as texts
/// do until the toolkit has styled their windows: a fit taken then must be taken again once they are. Only answers:
/// it reads the sizes the texts were last measured at, so it is asked right after a fit that measured them afresh.
bool TextsStyled(wxWindow* window);
