/*
 * Builds each kind of input event from a default record and sets only the fields that kind uses,
 * so the others keep their defaults and equal input gives equal events.
 */
#include "engine/MMStageEvent.h"

MMStageEvent MMStageEvent::Mouse(int32_t messageTime, plat::Point point, int32_t flags) {
    MMStageEvent event;
    event.fKind = kMouse;
    event.fMessageTime = messageTime;
    event.fPoint = point;
    // The cast keeps the bits, so MouseFlags() gets the same signed value back.
    event.fPayload = static_cast<uint32_t>(flags);
    return event;
}

MMStageEvent MMStageEvent::MouseLeft(int32_t messageTime) {
    MMStageEvent event;
    event.fKind = kMouseLeft;
    event.fMessageTime = messageTime;
    event.fPoint = plat::Point{-1, -1};
    return event;
}

MMStageEvent MMStageEvent::Command(int32_t messageTime, int32_t commandId) {
    MMStageEvent event;
    event.fKind = kCommand;
    event.fMessageTime = messageTime;
    event.fPayload = static_cast<uint32_t>(commandId);
    return event;
}

MMStageEvent MMStageEvent::Key(int32_t messageTime, uint16_t keyCode) {
    MMStageEvent event;
    event.fKind = kKey;
    event.fMessageTime = messageTime;
    event.fPayload = keyCode;
    return event;
}

MMStageEvent MMStageEvent::Character(int32_t messageTime, uint8_t character, uint8_t leadByte) {
    MMStageEvent event;
    event.fKind = kKey;
    event.fMessageTime = messageTime;
    // 'A' (0x41) without a lead byte gives 0x00410000; the low 16 bits stay 0, so KeyCode()
    // answers 0 for a typed character.
    event.fPayload = (static_cast<uint32_t>(character) << 16) | (static_cast<uint32_t>(leadByte) << 24);
    return event;
}
