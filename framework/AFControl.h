#pragma once
// AFControl: the framework object of one child window of an AFWindow. It ties
// the window to the object (the window's user data holds the object), routes
// the window's messages to virtual operations and turns the parent window's
// broadcasts (0x8000..0x8006) into calls. The kinds below wrap the platform's
// standard controls (platform/Control.h) by subclassing their windows: the
// framework's procedure runs first and passes what it leaves to the
// control's own procedure.
//
// Threads: a control belongs to the thread that made its window (the parent
// window's thread); its operations and callbacks run there. Ownership:
// whoever creates a control deletes it, or leaves it to the parent window
// (the default: deleted with its window). A kind owns its callbacks and, for
// the list, its column text strategies.

#include "engine/UUBox.h"
#include "foundation/AFCallback.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUOwned.h"
#include "platform/Message.h"
#include "platform/Window.h"

#include <cstdint>
#include <string_view>

class AFWindow;

class AFControl {
public:
    // Not attached to a window yet; deleted with its window.
    explicit AFControl(AFWindow* parent);
    // Gives the window back its own procedure, clears its user data and
    // destroys it.
    virtual ~AFControl();
    AFControl(const AFControl&) = delete;
    AFControl& operator=(const AFControl&) = delete;

    // The window's box in the parent window's client coordinates.
    virtual UUBox Box();
    // Moves and/or sizes the window; nothing when the box is the same.
    virtual void SetBox(const UUBox& box);
    virtual void Show(bool show);
    virtual bool IsVisible();
    virtual void Enable(bool enable);
    virtual bool IsEnabled();
    virtual bool HasFocus();
    // True when the window's focus walk may give this control the keyboard
    // focus; the base control takes none.
    virtual bool CanTakeFocus();
    // The private message 0x8005 with its word parameter; true when handled.
    virtual bool HandlePrivate(plat::WParam wParam);
    virtual void OnAppActivated();
    virtual void OnAppDeactivated();
    virtual void OnWindowActivated();
    virtual void OnWindowDeactivated();
    virtual void OnWindowMoved();
    // Redraws the control without erasing.
    virtual void OnPaletteChanged();
    virtual void OnEnabled();
    virtual void OnDisabled();
    virtual void OnSetFocus();
    virtual void OnKillFocus();
    virtual void OnMoved();
    // True when the message is handled; `result` is then the answer.
    virtual bool HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam,
                               plat::LResult& result);

    plat::WindowHandle Handle() const { return fWindow; }
    AFWindow* ParentWindow() const { return fParent; }
    // Ties the object to the window: stores the handle and puts the object
    // into the window's user data.
    void Attach(plat::WindowHandle window);
    void Invalidate();
    void InvalidateBox(const UUBox& box);
    void BringToTop();
    // Puts `other` (a sibling control) right behind this one.
    void PlaceBehindMe(AFControl* other);
    // The parent window gives this control the keyboard focus.
    void TakeFocus();

    // True when the parent window deletes this object when it is deleted.
    bool IsDeletedWithWindow() const { return fDeletedWithWindow == 1; }
    void SetDeletedWithWindow(bool deleted) { fDeletedWithWindow = deleted ? 1 : 0; }

    // The control object of a window (its user data), or null.
    static AFControl* FromHandle(plat::WindowHandle window);
    // The framework's procedure of a control window.
    static plat::LResult WindowProc(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                    plat::LParam lParam);

protected:
    // Makes a child window of the parent window from a platform control
    // class, subclasses it and attaches it. False (no window) on failure.
    bool CreateControl(const char* className, std::string_view text, uint32_t style, const UUBox& box);

private:
    AFWindow* fParent;                       // not owned
    plat::WindowHandle fWindow = plat::kNoWindow;
    plat::WindowProcedure fPreviousProcedure; // empty: the default procedure
    int32_t fDeletedWithWindow = 1;
};

// --- Buttons ---------------------------------------------------------------------------------

class AFCheckBoxControl : public AFControl {
public:
    AFCheckBoxControl(AFWindow* parent, const UUBox& box, const char* text, bool checked,
                      UUOwned<AFCallback> clickCallback);
    void SetText(const char* text);
    UUFixedString GetText();
    bool IsChecked();
    void SetChecked(bool checked);
    void SetClickCallback(UUOwned<AFCallback> callback);
    // Runs the click callback when one is set.
    virtual void Notify();
    bool HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam,
                       plat::LResult& result) override;

protected:
    AFCheckBoxControl(AFWindow* parent, const UUBox& box, const char* text, bool checked, uint32_t style,
                      UUOwned<AFCallback> clickCallback);

private:
    UUOwned<AFCallback> fClickCallback;
};

// A radio button; one with `continuesGroup` false starts a new group, the
// ones made after it with true join it. Checking one clears the others.
class AFRadioButtonControl : public AFCheckBoxControl {
public:
    AFRadioButtonControl(AFWindow* parent, const UUBox& box, const char* text, bool checked, bool continuesGroup,
                         UUOwned<AFCallback> clickCallback);
};

class AFTextButtonControl : public AFControl {
public:
    AFTextButtonControl(AFWindow* parent, const UUBox& box, const char* text, UUOwned<AFCallback> clickCallback);
    void SetText(const char* text);
    void SetClickCallback(UUOwned<AFCallback> callback);
    virtual void Notify();
    bool HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam,
                       plat::LResult& result) override;

private:
    UUOwned<AFCallback> fClickCallback;
};

// --- Scroll bar ------------------------------------------------------------------------------

class AFScrollBarControl : public AFControl {
public:
    AFScrollBarControl(AFWindow* parent, const UUBox& box, bool vertical, UUOwned<AFCallback> changeCallback);
    // Positions run from 0 to range - page (0 when the page shows it all).
    void SetRange(int16_t range, int16_t page, int16_t line, int16_t position);
    void SetPosition(int16_t position);
    int16_t Position() const { return fPosition; }
    static int32_t StandardWidth();
    // The window is enabled only while the wish holds and there is something
    // to scroll; IsEnabled answers the wish.
    void Enable(bool enable) override;
    bool IsEnabled() override;
    void SetChangeCallback(UUOwned<AFCallback> callback);
    virtual void Notify();
    bool HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam,
                       plat::LResult& result) override;

private:
    void ApplyEnabled();

    bool fVertical;
    UUOwned<AFCallback> fChangeCallback;
    int16_t fLineStep = 1;
    int16_t fRange = 0;
    int16_t fPage = 2;
    int16_t fPosition = 0;
    bool fEnableWish = true;
};

// --- Kinds over a standard window class ----------------------------------------------------------

class AFWindowsSystemControl : public AFControl {
public:
    AFWindowsSystemControl(AFWindow* parent, const UUBox& box);
};

class AFEditTextControl : public AFWindowsSystemControl {
public:
    // `style`: extra style bits (the low two: the alignment).
    AFEditTextControl(AFWindow* parent, const UUBox& box, const char* initialText, uint32_t style);
    void SetTextLimit(uint16_t limit);
    int32_t TextLimit();
    // 0 left, 1 centred, anything else right.
    void SetAlignment(int32_t alignment);
    int32_t Alignment();
    UUFixedString GetText();
    int32_t TextLength();
    void SetText(const char* text);
    void GetSelection(int16_t& start, int16_t& end);
    void SetSelection(int16_t start, int16_t end);
    void SetChangeCallback(UUOwned<AFCallback> callback);
    virtual void Notify();
    bool HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam,
                       plat::LResult& result) override;

private:
    UUOwned<AFCallback> fChangeCallback;
};

class AFStaticTextControl : public AFWindowsSystemControl {
public:
    AFStaticTextControl(AFWindow* parent, const UUBox& box, const char* text);
    void SetText(const char* text);
    UUFixedString GetText();
    bool HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam,
                       plat::LResult& result) override;
};

// --- List --------------------------------------------------------------------------------------

// The text and the order of one column of a list: items are known by their
// 16-bit parameter.
class AFListTextStrategy {
public:
    AFListTextStrategy() = default;
    virtual ~AFListTextStrategy() = default;
    AFListTextStrategy(const AFListTextStrategy&) = delete;
    AFListTextStrategy& operator=(const AFListTextStrategy&) = delete;
    virtual void ItemText(int16_t itemParam, UUFixedString& text) = 0;
    // Negative when a goes before b.
    virtual int32_t Compare(int16_t a, int16_t b) = 0;
};

class AFListControl : public AFWindowsSystemControl {
public:
    static constexpr int16_t kMaxColumns = 30;
    static constexpr int16_t kNoSortColumn = -3;
    static constexpr int16_t kNoItem = -2;

    AFListControl(AFWindow* parent, const UUBox& box);
    ~AFListControl() override;

    // alignment 0 left, 1 right, 2 centred. False with kMaxColumns present or
    // a negative index; an index past the end appends.
    bool InsertColumn(int16_t index, UUOwned<AFListTextStrategy> strategy, const char* title, int16_t width,
                      int16_t alignment);
    bool DeleteColumn(int16_t index);
    void SetColumnWidth(int16_t column, int16_t width);
    int32_t ColumnWidth(int16_t column);
    void SetColumnTitle(int16_t column, const char* title);
    UUFixedString ColumnTitle(int16_t column);
    AFListTextStrategy* ColumnStrategy(int16_t column) const;
    int16_t ColumnCount() const { return fColumnCount; }
    int32_t ItemCount();
    int16_t ItemParam(int32_t item);
    int16_t FindItem(int16_t param);
    bool AppendItems(int32_t count);
    void SelectItemByParam(int16_t param);
    int16_t SelectedItem() const { return fSelectedItem; }
    void ColumnChanged(int16_t column);
    void ItemChanged(int32_t item, int16_t column);
    void Sort(int16_t column, bool descending);
    int16_t SortColumn() const { return fSortColumn; }
    bool IsSortDescending() const { return fSortDescending; }

    void SetSelectionChangedCallback(UUOwned<AFCallback> callback);
    void SetSortedCallback(UUOwned<AFCallback> callback);
    void SetClickCallback(UUOwned<AFCallback> callback);
    void SetDoubleClickCallback(UUOwned<AFCallback> callback);
    void SetReturnCallback(UUOwned<AFCallback> callback);
    void SetEscapeCallback(UUOwned<AFCallback> callback);

    bool CanTakeFocus() override;
    bool HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam,
                       plat::LResult& result) override;

private:
    void SortColumnChanged(int16_t column);

    int16_t fColumnCount = 0;
    int16_t fSortColumn = kNoSortColumn;
    bool fSortDescending = false;
    int16_t fSelectedItem = kNoItem;
    AFListTextStrategy* fStrategies[kMaxColumns] = {}; // owned
    UUOwned<AFCallback> fSelectionChangedCallback;
    UUOwned<AFCallback> fSortedCallback;
    UUOwned<AFCallback> fClickCallback;
    UUOwned<AFCallback> fDoubleClickCallback;
    UUOwned<AFCallback> fReturnCallback;
    UUOwned<AFCallback> fEscapeCallback;
};
