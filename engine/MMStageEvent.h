#pragma once
// MMStageEvent: one input event queued on the stage: a mouse event, the mouse
// leaving the stage, a command, or a key (a key of the key table or a typed
// character). A plain record of six 32-bit words, copied by value; the stage
// control makes them from window messages and the stage's input queue keeps
// copies.
//
// Threads: a value; any thread may make, copy and read one. Owns nothing.

#include "platform/Message.h"

#include <cstdint>

struct MMStageEvent {
    enum Kind : int32_t {
        kMouse = 0,      // mouse move, press, release or double click
        kMouseLeft = 1,  // the mouse left the stage
        kCommand = 2,    // a bound menu or accelerator command
        kKey = 3,        // a key of the key table, or a typed character
    };

    // Mouse flags (OR of). No flag of kButtonPressed, kButtonReleased and
    // kDoubleClick means a move.
    static constexpr int32_t kButtonHeld = 0x01;     // a button is down after the message
    static constexpr int32_t kButtonPressed = 0x02;  // left, right or middle pressed
    static constexpr int32_t kButtonReleased = 0x04; // left, right or middle released
    static constexpr int32_t kRightButtonHeld = 0x10;
    static constexpr int32_t kShiftHeld = 0x20;
    static constexpr int32_t kCtrlHeld = 0x40;
    static constexpr int32_t kDoubleClick = 0x82;    // 0x80 together with kButtonPressed

    int32_t fKind = kMouse;
    // The message's time (mouse, mouse left, key); the clock for a command.
    int32_t fMessageTime = 0;
    // The stage time when queued (set by the stage when it takes the event).
    int32_t fStageTime = 0;
    // Mouse and mouse left only: control-window client coordinates; (-1, -1)
    // for mouse left.
    plat::Point fPoint;
    // Mouse: flags; command: the identifier; key: keyCode (bits 0-15),
    // character (bits 16-23), leadByte (bits 24-31).
    uint32_t fPayload = 0;

    static MMStageEvent Mouse(int32_t messageTime, plat::Point point, int32_t flags);
    static MMStageEvent MouseLeft(int32_t messageTime);
    static MMStageEvent Command(int32_t messageTime, int32_t commandId);
    // A key of the key table: character and lead byte 0.
    static MMStageEvent Key(int32_t messageTime, uint16_t keyCode);
    // A typed character: keyCode 0; leadByte is the lead byte of a double-byte
    // character, else 0.
    static MMStageEvent Character(int32_t messageTime, uint8_t character, uint8_t leadByte);

    int32_t MouseFlags() const { return static_cast<int32_t>(fPayload); }
    int32_t CommandId() const { return static_cast<int32_t>(fPayload); }
    uint16_t KeyCode() const { return static_cast<uint16_t>(fPayload & 0xFFFFu); }
    uint8_t CharacterByte() const { return static_cast<uint8_t>((fPayload >> 16) & 0xFFu); }
    uint8_t LeadByte() const { return static_cast<uint8_t>(fPayload >> 24); }
    // True when the event carries no lead byte: a key of the table or a
    // single-byte character. The design scene's key switch looks only at these.
    bool IsPlain() const { return LeadByte() == 0; }

    friend bool operator==(const MMStageEvent&, const MMStageEvent&) = default;
};

static_assert(sizeof(MMStageEvent) == 24, "six 32-bit words");

// The key part of a key event as scenes and molecules take it: the special
// key code of the stage's key table (0 for a typed character), the
// character byte and the second byte of a double-byte character (0 for a
// single-byte one). Key table codes: 1 Delete, 2 Backspace, 3 Tab, 4
// Shift+Tab, 5 Escape, 6 Enter, 7 Ctrl+Enter, 8 Help, 9 Insert, 10 Left,
// 11 Right, 12 Up, 13 Down, then Home, End, the page keys and the shifted
// keys.
struct MMKeyEvent {
    static constexpr int16_t kDelete = 1;
    static constexpr int16_t kBackspace = 2;
    static constexpr int16_t kTab = 3;
    static constexpr int16_t kShiftTab = 4;
    static constexpr int16_t kEscape = 5;
    static constexpr int16_t kEnter = 6;
    static constexpr int16_t kCtrlEnter = 7;
    static constexpr int16_t kHelp = 8;
    static constexpr int16_t kInsert = 9;
    static constexpr int16_t kLeft = 10;
    static constexpr int16_t kRight = 11;
    static constexpr int16_t kUp = 12;
    static constexpr int16_t kDown = 13;

    // From a key event's payload (MMStageEvent::fPayload, as scenes and
    // molecules receive it in KeyDown): a typed double-byte character
    // carries its lead byte first, so the character byte is the lead byte
    // and the second byte the trail byte.
    static constexpr MMKeyEvent MMKeyEventFromPayload(uint32_t payload) {
        MMKeyEvent key;
        key.fSpecialKey = static_cast<int16_t>(payload & 0xFFFFu);
        const auto character = static_cast<uint8_t>((payload >> 16) & 0xFFu);
        const auto lead = static_cast<uint8_t>(payload >> 24);
        key.fCharacter = lead != 0 ? lead : character;
        key.fSecondCharacter = lead != 0 ? character : 0;
        return key;
    }

    // True when the special key code is not 0.
    constexpr bool IsSpecialKey() const { return fSpecialKey != 0; }

    int16_t fSpecialKey = 0;
    uint8_t fCharacter = 0;
    uint8_t fSecondCharacter = 0;
};
