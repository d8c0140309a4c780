#pragma once
// Services of the project model that the engine and the application
// framework call: the double-byte character size (UUCharByteCount). Styled
// text is the engine's own (engine/TSMStyledText.h), and so is the calendars'
// locale data (engine/CalendarLocaleData.h). The vector-art drawer is the
// project layer's (project/AIDrawer.h); the framework reaches the project
// document through framework/ProjectDocumentServices.h.
// The content catalog and its papers are the project layer's; the framework
// reaches them through framework/ContentCatalogServices.h.
//
// Threads: plain values used by one thread at a time.

#include <cstdint>

// 2 when byte is a lead byte of the system's double-byte code page, else 1.
int UUCharByteCount(uint8_t byte);
