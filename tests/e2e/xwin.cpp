// xwin: what the end-to-end test needs of the X server: find a program's top-level windows by title, wait for
// them, close them the way a window manager would, click into them and type keys as a user would (XTEST), and
// save their pixels as PNG, read one of them or find the places of a colour.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <wx/image.h>
#include <wx/init.h>

#include "tests/support/WindowManagerClose.h"

namespace {

XErrorHandler defaultErrorHandler = nullptr;

// Other programs' windows come and go while the tree is walked: a window that is gone by the time it is asked
// about is simply absent. Every other error is the default handler's.
int IgnoreVanishedWindows(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch)
        return 0;
    return defaultErrorHandler ? defaultErrorHandler(display, error) : 0;
}

std::string WindowTitle(Display* display, Window window)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

void Collect(Display* display, Window window, const std::string& title, std::vector<Window>& found)
{
    if (WindowTitle(display, window) == title)
        found.push_back(window);
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i)
        Collect(display, children[i], title, found);
    if (children)
        XFree(children);
}

/// The first viewable window with the title, or 0.
Window FindShown(Display* display, const std::string& title)
{
    std::vector<Window> found;
    Collect(display, DefaultRootWindow(display), title, found);
    for (Window w : found) {
        // The root has no title either: an untitled window is one of the program's.
        if (w == DefaultRootWindow(display))
            continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, w, &attributes) || attributes.map_state != IsViewable ||
            attributes.c_class != InputOutput)
            continue;
        // Untitled helper windows are small; the program's untitled dialogs are not.
        if (title.empty() && (attributes.width < 100 || attributes.height < 50))
            continue;
        return w;
    }
    return 0;
}

int Close(Display* display, Window window)
{
    testsupport::SendWindowManagerClose(display, window);
    XFlush(display);
    return 0;
}

/// Moves the pointer to (x, y) inside the window and clicks the first button there.
int Click(Display* display, Window window, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child))
        return 1;
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return 0;
}

/// Presses and releases the key of a key symbol name ("Down", "Return") wherever the keyboard goes.
int Key(Display* display, const char* name)
{
    const KeySym symbol = XStringToKeysym(name);
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (code == 0)
        return 1;
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    return 0;
}

/// The window's pixels, or an invalid image.
wxImage Grab(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return wxImage();
    XImage* grabbed = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!grabbed)
        return wxImage();
    wxImage image(attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(grabbed, x, y);
            image.SetRGB(x, y, static_cast<unsigned char>((pixel & grabbed->red_mask) >> 16),
                         static_cast<unsigned char>((pixel & grabbed->green_mask) >> 8),
                         static_cast<unsigned char>(pixel & grabbed->blue_mask));
        }
    XDestroyImage(grabbed);
    return image;
}

/// The part of the image inside the rectangle given as four numbers, or the whole image without them.
wxRect Part(const wxImage& image, char** numbers, bool given)
{
    const wxRect whole(0, 0, image.GetWidth(), image.GetHeight());
    if (!given)
        return whole;
    return wxRect(std::atoi(numbers[0]), std::atoi(numbers[1]), std::atoi(numbers[2]), std::atoi(numbers[3]))
        .Intersect(whole);
}

/// Prints "X Y W H", one a line, of each connected area of pixels of the colour inside the part (pixels that touch
/// at a side belong together), in the order of their first pixel, row by row.
void PrintAreas(const wxImage& image, const wxRect& part, unsigned char r, unsigned char g, unsigned char b)
{
    const auto matches = [&](int x, int y) {
        return part.Contains(x, y) && image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b;
    };
    std::vector<bool> seen(static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight()));
    const auto visit = [&](int x, int y) {
        const size_t index = static_cast<size_t>(y) * static_cast<size_t>(image.GetWidth()) + static_cast<size_t>(x);
        if (seen[index] || !matches(x, y))
            return false;
        seen[index] = true;
        return true;
    };
    for (int y = part.GetTop(); y <= part.GetBottom(); ++y)
        for (int x = part.GetLeft(); x <= part.GetRight(); ++x) {
            if (!visit(x, y))
                continue;
            wxRect area(x, y, 1, 1);
            std::vector<std::pair<int, int>> open{{x, y}};
            while (!open.empty()) {
                const auto [px, py] = open.back();
                open.pop_back();
                area.Union(wxRect(px, py, 1, 1));
                for (const auto& [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}})
                    if (visit(nx, ny))
                        open.emplace_back(nx, ny);
            }
            std::printf("%d %d %d %d\n", area.x, area.y, area.width, area.height);
        }
}

/// Shows a window with the title, then creates and destroys windows for the given time, as a busy desktop does.
int Churn(Display* display, const std::string& title, long milliseconds)
{
    const Window root = DefaultRootWindow(display);
    const Window steady = XCreateSimpleWindow(display, root, 0, 0, 40, 40, 0, 0, 0);
    XStoreName(display, steady, title.c_str());
    XMapWindow(display, steady);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        std::vector<Window> windows;
        for (int i = 0; i < 20; ++i) {
            const Window w = XCreateSimpleWindow(display, root, i, i, 10, 10, 0, 0, 0);
            XStoreName(display, w, "churn");
            XMapWindow(display, w);
            windows.push_back(w);
        }
        XSync(display, False);
        for (Window w : windows)
            XDestroyWindow(display, w);
        XSync(display, False);
    }
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: xwin wait-shown TITLE MILLISECONDS | shown TITLE | size TITLE | close TITLE"
                         " | shot TITLE FILE.png [X Y W H] | has-colour TITLE R G B | pixel TITLE X Y"
                         " | bands TITLE X R G B | areas TITLE R G B [X Y W H] | screen - FILE.png"
                         " | click TITLE X Y | key - KEYSYM | churn TITLE MILLISECONDS\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    const std::string title = argv[2];
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xwin: no display\n");
        return 2;
    }
    defaultErrorHandler = XSetErrorHandler(IgnoreVanishedWindows);
    int result = 1;
    if (command == "wait-shown" && argc == 4) {
        const auto start = std::chrono::steady_clock::now();
        const long limit = std::atol(argv[3]);
        for (;;) {
            const long elapsed = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::steady_clock::now() - start)
                                                       .count());
            if (FindShown(display, title)) {
                std::printf("%ld\n", elapsed);
                result = 0;
                break;
            }
            if (elapsed > limit)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else if (command == "shown" && argc == 3) {
        result = FindShown(display, title) ? 0 : 1;
    } else if (command == "size" && argc == 3) {
        // Prints "W H" of the window's inside.
        XWindowAttributes attributes;
        const Window w = FindShown(display, title);
        if (w && XGetWindowAttributes(display, w, &attributes)) {
            std::printf("%d %d\n", attributes.width, attributes.height);
            result = 0;
        }
    } else if (command == "close" && argc == 3) {
        const Window w = FindShown(display, title);
        result = w ? Close(display, w) : 1;
    } else if (command == "click" && argc == 5) {
        const Window w = FindShown(display, title);
        result = w ? Click(display, w, std::atoi(argv[3]), std::atoi(argv[4])) : 1;
    } else if (command == "churn" && argc == 4) {
        result = Churn(display, title, std::atol(argv[3]));
    } else if (command == "key" && argc == 4) {
        result = Key(display, argv[3]);
    } else if ((command == "shot" && (argc == 4 || argc == 8)) || (command == "has-colour" && argc == 6) ||
               (command == "pixel" && argc == 5) || (command == "bands" && argc == 7) ||
               (command == "areas" && (argc == 6 || argc == 10)) || (command == "screen" && argc == 4)) {
        const Window w = command == "screen" ? DefaultRootWindow(display) : FindShown(display, title);
        wxInitializer init;
        wxImage image = w ? Grab(display, w) : wxImage();
        if (image.IsOk() && command == "pixel") {
            // Prints "R G B" of one pixel of the window.
            const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
            if (x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight()) {
                std::printf("%d %d %d\n", image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
                result = 0;
            }
        } else if (image.IsOk() && command == "areas") {
            PrintAreas(image, Part(image, argv + 6, argc == 10), static_cast<unsigned char>(std::atoi(argv[3])),
                       static_cast<unsigned char>(std::atoi(argv[4])), static_cast<unsigned char>(std::atoi(argv[5])));
            result = 0;
        } else if (image.IsOk() && (command == "shot" || command == "screen")) {
            if (argc == 8) {
                // A part of the window, clipped to it.
                const wxRect part = Part(image, argv + 4, true);
                image = part.IsEmpty() ? wxImage() : image.GetSubImage(part);
            }
            wxImage::AddHandler(new wxPNGHandler);
            result = image.IsOk() && image.SaveFile(wxString::FromUTF8(argv[3]), wxBITMAP_TYPE_PNG) ? 0 : 1;
        } else if (image.IsOk() && command == "bands") {
            // The first row of each run of rows whose pixel in column X has the colour, one a line.
            const int x = std::atoi(argv[3]);
            const int r = std::atoi(argv[4]), g = std::atoi(argv[5]), b = std::atoi(argv[6]);
            bool inside = false;
            for (int y = 0; x >= 0 && x < image.GetWidth() && y < image.GetHeight(); ++y) {
                const bool match = image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b;
                if (match && !inside)
                    std::printf("%d\n", y);
                inside = match;
            }
            result = 0;
        } else if (image.IsOk()) {
            const int r = std::atoi(argv[3]), g = std::atoi(argv[4]), b = std::atoi(argv[5]);
            for (int y = 0; y < image.GetHeight() && result != 0; ++y)
                for (int x = 0; x < image.GetWidth(); ++x)
                    if (image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b) {
                        result = 0;
                        break;
                    }
        }
    } else {
        result = Usage();
    }
    XCloseDisplay(display);
    return result;
}
