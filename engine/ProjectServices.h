#pragma once
// Services of the project model that the engine and the application
// framework call: the double-byte character size (UUCharByteCount) and the
// calendars' locale data (CalendarLocaleData). Styled text is the engine's
// own (engine/TSMStyledText.h). The vector-art drawer is the
// project layer's (project/AIDrawer.h); the framework reaches the project
// document through framework/ProjectDocumentServices.h.
// The content catalog and its papers are the project layer's; the framework
// reaches them through framework/ContentCatalogServices.h.
//
// These are the least forms the callers rely on; the project model layer
// replaces them with its own.
//
// Threads: plain values and objects used by one thread at a time.
// Ownership: each object owns its buffers.

#include <cstdint>

// 2 when byte is a lead byte of the system's double-byte code page, else 1.
int UUCharByteCount(uint8_t byte);

// --- Calendars -------------------------------------------------------------------------------

// The calendars' month and weekday names; the application makes one for its
// lifetime. Holds nothing the engine reads.
class CalendarLocaleData {
public:
    CalendarLocaleData() = default;
    ~CalendarLocaleData() = default;
};
