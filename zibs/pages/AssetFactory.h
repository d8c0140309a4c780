#pragma once
// The packet factory's makers of the page assets built so far: clip art
// (code 5) and photo (code 12). The program registers them at start-up,
// before any project or viewer file is read.
//
// Threads: call once, on the thread that starts the program.

namespace zibs {

void RegisterAssetPacketMakers();

} // namespace zibs
