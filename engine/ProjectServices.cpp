/*
 * Character size follows from the lead byte test in plat.
 */
#include "engine/ProjectServices.h"

#include "platform/CodePage.h"

int UUCharByteCount(uint8_t byte) { return plat::IsLeadByte(byte) ? 2 : 1; }
