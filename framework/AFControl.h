#pragma once
// AFControl: the framework object of one child window of an AFWindow. The
// window's user data holds the object, so the window finds its controls
// (keyboard focus walk, deletion with the window) from their handles.
//
// FIXME: only what the windows need of their controls is here so far: the
// handle, the parent window, attaching, the focus test and the word that has
// the parent window delete the control. The control's own window procedure,
// its message handling and the control kinds come later.
//
// Threads: a control belongs to the thread that made its window. Ownership:
// whoever creates a control deletes it, or leaves it to the parent window when
// the control is deleted with its window (the default).

#include "platform/Message.h"

#include <cstdint>

class AFWindow;

class AFControl {
public:
    // Not attached to a window yet; deleted with its window.
    explicit AFControl(AFWindow* parent);
    // Clears the window's user data and destroys the window.
    virtual ~AFControl();
    AFControl(const AFControl&) = delete;
    AFControl& operator=(const AFControl&) = delete;

    // True when the window's focus walk may give this control the keyboard
    // focus; the base control takes none.
    virtual bool CanTakeFocus();

    plat::WindowHandle Handle() const { return fWindow; }
    AFWindow* ParentWindow() const { return fParent; }
    // Ties the object to the window: stores the handle and puts the object
    // into the window's user data.
    void Attach(plat::WindowHandle window);

    // True when the parent window deletes this object when it is deleted.
    bool IsDeletedWithWindow() const { return fDeletedWithWindow == 1; }
    void SetDeletedWithWindow(bool deleted) { fDeletedWithWindow = deleted ? 1 : 0; }

    // The control object of a window (its user data), or null.
    static AFControl* FromHandle(plat::WindowHandle window);

private:
    AFWindow* fParent;                       // not owned
    plat::WindowHandle fWindow = plat::kNoWindow;
    int32_t fDeletedWithWindow = 1;
};
