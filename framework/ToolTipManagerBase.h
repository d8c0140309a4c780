#pragma once
// How the buttons of the design scene and of its sub-scenes and palettes
// talk to the scene's tool tips.
//
// - ToolTipManagerBase: the interface of the tool-tip manager. A button
//   gives it its tip text when the mouse enters the button, every mouse
//   event before the button handles it, and asks it to hide the tip when
//   the mouse leaves. The design layer implements it (the manager that times
//   and draws the tips, and the redirector that converts the points of a
//   child scene's buttons); the framework's animated buttons call it.
// - ToolTipInterpreter<Base>: a button's mouse interpreter that feeds such a
//   manager: the text before the button's own entering, every event before
//   the button sees it, the hiding before the button's own leaving.
//
// Threads: the stage thread only, like every interpreter.
// Ownership: an interpreter keeps its manager without owning it; the
// manager (owned by the design scene, or a redirector owned by a child
// scene) outlives the buttons that use it.

#include "engine/MMStageEvent.h"
#include "foundation/UUFixedString.h"

#include <utility>

class ToolTipManagerBase {
public:
    ToolTipManagerBase() = default;
    ToolTipManagerBase(const ToolTipManagerBase&) = delete;
    ToolTipManagerBase& operator=(const ToolTipManagerBase&) = delete;

    // The mouse entered a button with this tip text (null: empty).
    virtual void SetText(const char* text) = 0;
    // One mouse event, in the coordinates of the button's enclosure, before
    // the button handles it.
    virtual void HandleEvent(const MMStageEvent& event) = 0;
    // The tip goes (or will not come).
    virtual void Hide() = 0;
    virtual ~ToolTipManagerBase() = default;
};

// A button interpreter of kind Base that drives a tool-tip manager. The
// arguments after the text and the manager are Base's own.
template <class Base>
class ToolTipInterpreter : public Base {
public:
    // manager may be null: then there is no tool tip. The text is cut to the
    // capacity of a fixed string at a whole character.
    template <class... BaseArguments>
    ToolTipInterpreter(const char* text, ToolTipManagerBase* manager, BaseArguments&&... arguments)
        : Base(std::forward<BaseArguments>(arguments)...), fText(text), fManager(manager) {}
    ~ToolTipInterpreter() override = default;

    void MouseEntered() override {
        if (fManager) fManager->SetText(fText.Text());
        Base::MouseEntered();
    }
    bool HandleEvent(const MMStageEvent& event) override {
        if (fManager) fManager->HandleEvent(event);
        return Base::HandleEvent(event);
    }
    void MouseLeft() override {
        if (fManager) fManager->Hide();
        Base::MouseLeft();
    }

    // Replaces the tip text; a tip already shown is not changed.
    void SetTipText(const char* text) { fText.Set(text); }
    const char* ToolTipText() const { return fText.Text(); }
    ToolTipManagerBase* Manager() const { return fManager; }

private:
    UUFixedString fText;
    ToolTipManagerBase* fManager; // not owned
};
