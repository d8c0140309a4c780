#pragma once
// Shared by the tests that run programs under Xvfb, where no window manager
// runs: a Python program (Python's X library) that sends every shown
// top-level window that takes it the close request, as a window manager's
// close button (the desktop's close key) does.

namespace xvfbtest {

// Closes every shown top-level window that takes the close request, as a
// window manager's close button does (without one, under Xvfb, nobody
// else sends it); fails when there is none.
inline const char kCloseWindows[] = R"(
import sys
from Xlib import X, display, protocol
d = display.Display()
protocols = d.intern_atom('WM_PROTOCOLS')
delete = d.intern_atom('WM_DELETE_WINDOW')
closed = 0
for w in d.screen().root.query_tree().children:
    try:
        shown = w.get_attributes().map_state == X.IsViewable
        takes = delete in (w.get_wm_protocols() or [])
    except Exception:
        continue
    if shown and takes:
        w.send_event(protocol.event.ClientMessage(window=w, client_type=protocols,
                                                  data=(32, [delete, X.CurrentTime, 0, 0, 0])))
        closed += 1
d.flush()
sys.exit(0 if closed else 1)
)";

} // namespace xvfbtest
