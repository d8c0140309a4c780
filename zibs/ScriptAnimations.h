#pragma once
// ScriptAnimations: the animation scripts of a Zibs script file, served to
// the engine. The scenes pass the leaf of an animated item's script to the
// engine's animation molecule (engine/MMAnimation.h), which loads it as an
// engine script table by its identifier: (file number, entry index), looked
// up in the engine's script registry. A Zibs file's leaves live in the Zibs
// registry instead, so RegisterScriptAnimations puts a collection into the
// engine's registry under the Zibs file's number that loads each entry from
// the Zibs file.
//
// An animation leaf is a typed leaf whose rows are the engine script's rows:
// the row tag is the animation tag, the four 16-bit units after it its
// values (a 32-bit value low unit first), and a text row's offset points
// into the leaf's pool, which becomes the table's text area; texts written
// on a Macintosh are converted as the engine converts a script file's. Both
// byte orders of the Zibs file give the same tables. A Zibs file does not
// record a leaf's row width, so every leaf is read as 10-byte rows: one whose
// bytes do not hold its rows, or that cannot be read, loads as an empty
// table; the scenes name only animation leaves as scripts.
//
// Threads: the stage thread, as every script table (the Zibs loader is read
// under its registry's lock).
// Ownership: the collection belongs to whoever registered it, who deletes
// it before the Zibs file closes; MMDeleteAllScriptLoaders deletes it too,
// as every registered collection. It does not own the Zibs loader.

#include "engine/MMScriptFile.h"

#include <cstdint>

namespace zibs {

class ScriptAnimationCollection : public MMScriptCollection {
public:
    // Loads the Zibs file's leaf at the index as an engine table (empty when
    // the file is no longer registered or the leaf's bytes do not hold its
    // rows).
    void LoadTable(MMScriptTable& table, int32_t index) override;

private:
    friend ScriptAnimationCollection* RegisterScriptAnimations(uint16_t fileNumber);
    explicit ScriptAnimationCollection(uint16_t fileNumber);
};

// Registers the animations of the Zibs file registered under the number
// (zibs::ScriptLoader::Open) in the engine's script registry. Null when no
// Zibs file has the number, the engine's registry already holds a
// collection of that number, or no memory is left.
ScriptAnimationCollection* RegisterScriptAnimations(uint16_t fileNumber);

} // namespace zibs
