#pragma once
// Simulated mouse and keyboard input for tests: each call builds the Qt input
// event a person's action would produce and delivers it to the window's
// widget, so the input takes the same path to the message queues as real
// input does. Runs on the UI thread (another thread waits, as with
// CallOnUiThread); when the call returns, the resulting messages are posted.
// Needs a GuiSession; false without one or without the window's widget.

#include "platform/Message.h"

#include <cstdint>
#include <string_view>

namespace plat {

enum class MouseAction { kMove, kPress, kRelease, kDoubleClick };
enum class MouseButton { kNone, kLeft, kRight, kMiddle };

// Modifier keys held during a simulated action.
inline constexpr uint32_t kModifierShift = 0x1;
inline constexpr uint32_t kModifierControl = 0x2;
inline constexpr uint32_t kModifierAlt = 0x4;

// A mouse action at a point of the window's client area. The buttons held
// are tracked across calls (a press holds its button until its release).
bool SimulateMouse(WindowHandle window, MouseAction action, MouseButton button, Point clientPoint,
                   uint32_t modifiers = 0);

// A key pressed (down true) or released, given as a virtual key (kKey... or
// an upper-case letter or digit), delivered to the focus window's widget (or
// the active window's when no window has the focus). `text` is what the key
// types, in the system code page ("a" for the A key without Shift); empty for
// keys that type nothing.
bool SimulateKey(bool down, uint32_t virtualKey, uint32_t modifiers = 0, std::string_view text = {});

} // namespace plat
