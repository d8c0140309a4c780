#pragma once
// Private to the platform layer's Qt files: the widget that shows a window,
// for dialogs that must be modal over it. UI thread only.

#include "platform/Message.h"

class QWidget;

namespace plat::ws {

// The top-level widget showing the window (for a child window, its top-level
// window's widget); null when the window has none.
QWidget* TopLevelWidgetOf(WindowHandle window);

// The widget showing the window itself, made now when the window has none
// yet; null when the window does not exist. Controls put their widgets in it.
QWidget* WindowWidgetOf(WindowHandle window);

} // namespace plat::ws
