#pragma once
// The packet factory's makers of the page packets: the page (code 3), clip
// art (code 5), text (code 6), calendar (code 11), photo (code 12) and
// calendar heading (code 15). The program registers them at start-up,
// before any project or viewer file is read.
//
// Threads: call once, on the thread that starts the program.

namespace zibs {

void RegisterAssetPacketMakers();

} // namespace zibs
