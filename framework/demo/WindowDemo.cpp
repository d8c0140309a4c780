// A small program on the application framework: an application whose main
// window is one framework window showing a colour ramp; the program ends when
// the window is closed.
//
//   window-demo [--close-after-first-paint]
//
// With --close-after-first-paint the window closes itself once it has been
// painted, so that an automated run (QT_QPA_PLATFORM=offscreen) goes through
// the whole life of the program: start, window, paint, close, quit, clean-up.
// The exit status is 0 when the run ended without an error, 1 otherwise.

#include "foundation/AFErrorState.h"
#include "foundation/ALAllocator.h"
#include "framework/AFApplication.h"
#include "framework/AFWindow.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr char kCloseOption[] = "--close-after-first-paint";
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

class DemoWindow : public AFWindow {
public:
    DemoWindow(const AFWindowDescription& description, bool closeAfterFirstPaint)
        : AFWindow(description), fCloseAfterFirstPaint(closeAfterFirstPaint) {}

    bool HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam,
                       plat::LResult& result) override {
        if (message != plat::kMsgPaint) {
            return AFWindow::HandleMessage(window, message, wParam, lParam, result);
        }
        Paint(window);
        if (fCloseAfterFirstPaint && !fCloseRequested) {
            fCloseRequested = true;
            std::printf("window-demo: painted, closing the window\n");
            plat::PostToWindow(window, plat::kMsgClose, 0, 0);
        }
        result = 0;
        return true;
    }

private:
    // A ramp from blue (left) to red (right), darker towards the bottom.
    static void Paint(plat::WindowHandle window) {
        const plat::Box update = plat::TakeUpdateBox(window);
        const plat::Box client = plat::ClientBox(window);
        const int32_t width = client.Width();
        const int32_t height = client.Height();
        if (width <= 0 || height <= 0) {
            return;
        }
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t red = static_cast<uint32_t>(255 * x / width);
                const uint32_t blue = 255 - red;
                const uint32_t shade = static_cast<uint32_t>(255 - 128 * y / height);
                // Blue, green, red and a transparency byte (0: opaque).
                pixels[static_cast<size_t>(y) * width + x] = (blue * shade / 255) | ((red * shade / 255) << 16);
            }
        }
        plat::PresentPixels(window, pixels.data(), width, height, width * 4, update, plat::Point{update.left, update.top});
    }

    bool fCloseAfterFirstPaint;
    bool fCloseRequested = false;
};

class DemoApplication : public AFApplication {
public:
    explicit DemoApplication(ALAllocator* allocator) : AFApplication(allocator) {}

    // Reads the demo's own option; documents are not opened here, so the
    // main window is always made.
    bool ParseCommandLine() override {
        char token[256];
        const char* position = AFNextCommandLineToken(AFCommandLine(), token, sizeof token);
        while (position != nullptr) {
            position = AFNextCommandLineToken(position, token, sizeof token);
            if (position != nullptr && std::strcmp(token, kCloseOption) == 0) {
                fCloseAfterFirstPaint = true;
            }
        }
        return false;
    }

    bool CreateMainWindow() override {
        static const AFWindowClass sClass = [] {
            AFWindowClass windowClass;
            windowClass.fStyle = plat::kClassOwnDc | plat::kClassDoubleClicks;
            windowClass.fHasBackground = true;
            windowClass.fBackgroundRgb = 0x000000;
            windowClass.fClassName = "WindowDemoClass";
            return windowClass;
        }();
        AFWindowDescription description;
        description.fClass = &sClass;
        description.fBox = UUBox(100, 100, 100 + kWidth, 100 + kHeight);
        description.fStyle = plat::kStyleCaption | plat::kStyleVisible;
        auto* window = new DemoWindow(description, fCloseAfterFirstPaint);
        if (window->Handle() == plat::kNoWindow) {
            delete window;
            return AFErrorState::RecordFailureWithoutError();
        }
        window->SetTitle("Window demo");
        window->BringToForeground();
        return true;
    }

private:
    bool fCloseAfterFirstPaint = false;
};

} // namespace

int main(int argc, char** argv) {
    plat::GuiSession gui(argc, argv);
    AFSetCommandLine(argc, argv);
    ALAllocator allocator;
    bool ok = false;
    {
        DemoApplication application(&allocator);
        ok = application.Run();
    }
    return ok ? 0 : 1;
}
