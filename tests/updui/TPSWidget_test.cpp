// The bar widget's drawing: bar width, its lower bound, markers and border.
#include "update/ui/CTPSWidget.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

namespace {

// Exposes the drawing so that it can be done into a bitmap.
class DrawnBar : public CTPSWidget {
public:
    using CTPSWidget::CTPSWidget;

    wxImage Image(int w, int h)
    {
        wxBitmap bitmap(w, h, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxRED_BRUSH);
            dc.Clear();
            Draw(dc, w, h);
        }
        return bitmap.ConvertToImage();
    }
};

bool IsGreen(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) == 150 && image.GetGreen(x, y) >= 200 && image.GetBlue(x, y) == 50;
}

bool IsWhite(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 255;
}

// Columns from the left on the middle row that are bar-coloured (the border column excluded).
int GreenColumns(const wxImage& image)
{
    const int y = image.GetHeight() / 2;
    int x = 1;
    while (x < image.GetWidth() - 1 && IsGreen(image, x, y))
        ++x;
    return x;
}

class TPSWidgetTest : public ::testing::Test {
protected:
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "bar", wxPoint(10, 10), wxSize(300, 100)); }
    void TearDown() override { delete frame; }

    // A bar set up as the PROGRESS tag sets it.
    DrawnBar* TagBar(int max, int pos)
    {
        auto* bar = new DrawnBar(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 20));
        bar->m_scale = 1.0f;
        bar->SetRange(0, max);
        bar->SetValue(pos);
        bar->m_showMarkers = false;
        return bar;
    }

    wxFrame* frame = nullptr;
};

struct BarCase {
    int max;
    int pos;
    int width; // expected bar width in pixels for a 200-pixel widget
};

TEST_F(TPSWidgetTest, BarCoversTheValueShareOfTheWidthButNeverLessThanFivePixels)
{
    const BarCase cases[] = {
        {100, 50, 100}, {100, 25, 50}, {10, 10, 200}, {100, 1, 5}, // 2 pixels would hide the bar: 5
        {100, 0, 5},    {100, -7, 5},  {0, 0, 5},     {0, 7, 5},   // a zero range draws the narrowest bar
        {10, 40, 200},                                            // past the end: cut at the edge
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.max << " pos " << c.pos);
        const wxImage image = TagBar(c.max, c.pos)->Image(200, 20);
        // The border covers column 0 and 199; the bar fills up to its width.
        EXPECT_EQ(GreenColumns(image), std::min(c.width, 199));
        if (c.width < 199) {
            EXPECT_TRUE(IsWhite(image, c.width + 1, 10));
        }
    }
}

TEST_F(TPSWidgetTest, BorderIsDrawnOverAFullBar)
{
    const wxImage image = TagBar(10, 40)->Image(200, 20);
    for (const auto& [x, y] : {std::pair{0, 10}, {199, 10}, {100, 0}, {100, 19}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(image.GetRed(x, y), 0);
        EXPECT_EQ(image.GetGreen(x, y), 0);
        EXPECT_EQ(image.GetBlue(x, y), 0);
    }
}

TEST_F(TPSWidgetTest, DefaultWidgetDrawsRangeMarkersAndTheTagBarNone)
{
    // Defaults: range 16 to 20 at scale 2, so a 400-pixel widget has markers at 160, 180 (short) and 200.
    auto* plain = new DrawnBar(frame, wxID_ANY, wxDefaultPosition, wxSize(400, 20));
    const wxImage marked = plain->Image(400, 20);
    auto isMarker = [](const wxImage& image, int x, int y) {
        return image.GetRed(x, y) == 90 && image.GetGreen(x, y) == 80 && image.GetBlue(x, y) == 60;
    };
    EXPECT_TRUE(isMarker(marked, 160, 10));
    EXPECT_TRUE(isMarker(marked, 200, 10));
    EXPECT_TRUE(isMarker(marked, 180, 3));
    EXPECT_FALSE(isMarker(marked, 180, 10)); // the middle marker is short

    const wxImage unmarked = TagBar(20, 0)->Image(400, 20);
    for (int x = 1; x < 399; ++x)
        ASSERT_FALSE(isMarker(unmarked, x, 10)) << x;
}

} // namespace
