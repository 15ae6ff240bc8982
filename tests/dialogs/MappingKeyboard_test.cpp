// The channel-mapping dialog from the keyboard, with real key presses: Escape as CANCEL, Return as OK, the rows
// reached with Tab, Shift+Tab and the arrows and chosen with Space.
#include "tests/dialogs/DialogFixture.h"

#include "app/config/DeviceConfiguration.h"
#include "panels/OutputMapping.h"
#include "tests/support/CaseName.h"
#include "tests/support/KeyPress.h"

#include <ostream>
#include <wx/panel.h>

namespace dialogtest {
namespace {

using testsupport::FocusOnScreen;
using testsupport::PumpUntil;
using testsupport::XInput;

/// One key: an X key symbol, with shift held or not.
struct Key {
    KeySym symbol;
    bool shift;
};

constexpr Key kEscape{XK_Escape, false};
constexpr Key kReturn{XK_Return, false};
constexpr Key kTab{XK_Tab, false};
constexpr Key kBackTab{XK_Tab, true};
constexpr Key kDown{XK_Down, false};
constexpr Key kUp{XK_Up, false};
constexpr Key kSpace{XK_space, false};

struct KeyCase {
    const char* name;
    uint32_t product;
    std::vector<Key> keys; // the last one ends the dialog
    int result;
    int stored; // the assignment afterwards
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

const KeyCase kKeyCases[] = {
    {"EscapeCancels", 0, {kEscape}, wxID_ABORT, 0},
    {"ReturnConfirmsTheSelectedRow", 0, {kReturn}, wxID_OK, 0},
    {"TabReachesTheNextRowAndSpaceChoosesIt", 0, {kTab, kSpace, kReturn}, wxID_OK, 1},
    {"ArrowsMoveBothWays", 0, {kDown, kDown, kDown, kUp, kSpace, kReturn}, wxID_OK, 2},
    {"ShiftTabGoesRoundToTheLastRow", 0, {kBackTab, kSpace, kReturn}, wxID_OK, 3},
    {"EscapeAfterAChoiceStoresNothing", 0, {kTab, kSpace, kEscape}, wxID_ABORT, 0},
    {"RowThreeIsPassedOverOnAThreeWireModel", 3, {kTab, kTab, kSpace, kReturn}, wxID_OK, 3},
};

class MappingKeyboardTest : public DialogTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    std::shared_ptr<DevConfig::DeviceConfiguration> Model() { return frame->connectedDevice.GetCurrentConfiguration(); }
};

TEST_P(MappingKeyboardTest, KeysWorkAsTheButtonsAndTheMouseDo)
{
    const KeyCase& c = GetParam();
    UseProduct(c.product);
    Connect();
    ASSERT_EQ(Model()->GetOutputAssignment(), 0);
    frame->Show();

    int result = 0;
    bool focused = false;
    ChannelConfiguration([&](OutputMapping& dialog) {
        XInput x;
        if (!x.Ok() || !FocusOnScreen(x, dialog))
            return;
        focused = true;
        for (const Key& key : c.keys)
            x.Key(key.symbol, key.shift);
        if (PumpUntil([&] { return !dialog.IsModal(); }))
            result = dialog.GetReturnCode();
    });
    ASSERT_TRUE(focused) << "the dialog never had the keyboard";
    EXPECT_EQ(result, c.result);
    HandleSettingsPosts();
    Reconnect();
    EXPECT_EQ(Model()->GetOutputAssignment(), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Keys, MappingKeyboardTest, ::testing::ValuesIn(kKeyCases), testsupport::CaseName());

TEST_F(DialogTest, TheRowTheKeyboardIsOnShowsItAndKeepsItUnderThePointer)
{
    Connect();
    frame->Show();
    const wxColour pointed(219, 219, 219);
    const wxColour normal(237, 237, 237);
    const wxColour selected(164, 164, 164);
    bool checked = false;
    ChannelConfiguration([&](OutputMapping& dialog) {
        const auto shade = [&dialog](int value) { return dialog.GetRow(value)->GetBackgroundColour(); };
        XInput x;
        if (!x.Ok() || !FocusOnScreen(x, dialog))
            return;
        // The pointer, moved off the dialog, leaves no row shaded: a shade from here on is the keyboard's.
        ASSERT_TRUE(PumpUntil([&] { return shade(1) == normal && shade(2) == normal && shade(3) == normal; }));
        x.Key(XK_Tab);
        if (!PumpUntil([&] { return shade(1) == pointed; }))
            return;
        checked = true;
        PointAtRow(dialog, 1, true);
        PointAtRow(dialog, 1, false);
        EXPECT_EQ(shade(1), pointed) << "the pointer leaving keeps the keyboard's row";
        x.Key(XK_Tab);
        EXPECT_TRUE(PumpUntil([&] { return shade(2) == pointed; }));
        EXPECT_EQ(shade(1), normal);
        EXPECT_EQ(shade(3), normal);
        EXPECT_EQ(shade(0), selected);
        EXPECT_TRUE(dialog.IsSelected(0)) << "moving chooses nothing";
        // The shaded row is the one the keyboard is on: Space chooses it.
        x.Key(XK_space);
        EXPECT_TRUE(PumpUntil([&] { return dialog.IsSelected(2); }));
        EXPECT_EQ(shade(2), selected);
        EXPECT_EQ(shade(0), normal);
        PressButton(dialog, "CANCEL");
    });
    EXPECT_TRUE(checked) << "Tab did not reach row 2";
}

} // namespace
} // namespace dialogtest
