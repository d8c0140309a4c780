#pragma once
// Test helpers for animation scripts: a builder of script rows (a tag and four
// 16-bit values, then the text area), a writer of script files through the
// file's own writing code, and a writer of a silent 500 ms sound file.
// Shared by the engine's animation tests and the framework's tests of scenes
// and buttons that play animations.

#include "engine/MMAnimation.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSoundResourceFile.h"
#include "foundation/UUPath.h"
#include "foundation/UUStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace animationscript {

// Builds one animation script: rows of a tag and four 16-bit values (10
// bytes), then the text area.
class Script {
public:
    Script& Row(int16_t tag, int16_t a = 0, int16_t b = 0, int16_t c = 0, int16_t d = 0) {
        fUnits.insert(fUnits.end(), {tag, a, b, c, d});
        ++fRows;
        return *this;
    }
    // A 32-bit value at column 2, low unit first.
    Script& Long(int16_t tag, int32_t value) {
        const uint32_t v = static_cast<uint32_t>(value);
        return Row(tag, static_cast<int16_t>(v & 0xFFFF), static_cast<int16_t>(v >> 16));
    }
    Script& Name(const std::string& name) {
        Long(MMScriptedAnimationContext::kTagName, static_cast<int32_t>(fText.size()));
        fText += name;
        fText += '\0';
        return *this;
    }
    Script& Layers(int16_t n) { return Row(MMScriptedAnimationContext::kTagLayerCount, n); }
    Script& Channels(int16_t n) { return Row(MMScriptedAnimationContext::kTagChannelCount, n); }
    Script& Realtime() { return Row(MMScriptedAnimationContext::kTagRealtime, 1); }
    Script& EnclosureLayer(int16_t layer) { return Row(MMScriptedAnimationContext::kTagEnclosureLayer, layer); }
    Script& Frame(int16_t label, int16_t duration = 0, int16_t repeatFrames = 0, int16_t repeatTimes = 0) {
        return Row(MMScriptedAnimationContext::kTagFrame, label, duration, repeatFrames, repeatTimes);
    }
    Script& Place(int16_t layer, int16_t depth, int16_t x = 0, int16_t y = 0) {
        return Row(MMScriptedAnimationContext::kTagPlaceLayer, layer, depth, x, y);
    }
    Script& Picture(int32_t id) { return Long(MMScriptedAnimationContext::kTagPicture, id); }
    Script& Select(int16_t channel, int16_t onlyIfPlaying = 0, int16_t loop = 0) {
        return Row(MMScriptedAnimationContext::kTagSelectChannel, channel, onlyIfPlaying, loop);
    }
    Script& Sound(int32_t id) { return Long(MMScriptedAnimationContext::kTagSound, id); }
    Script& Post(int16_t key) { return Row(MMScriptedAnimationContext::kTagPostCommand, key); }
    Script& Goto(int16_t label) { return Row(MMScriptedAnimationContext::kTagGoto, label); }
    Script& GotoIfIdle(int16_t channel, int16_t label) {
        return Row(MMScriptedAnimationContext::kTagGotoIfIdle, channel, label);
    }
    Script& NoCatchUp() { return Row(MMScriptedAnimationContext::kTagNoCatchUp, 1); }
    Script& EnclosureBox(int16_t l, int16_t t, int16_t r, int16_t b) {
        return Row(MMScriptedAnimationContext::kTagEnclosureBox, l, t, r, b);
    }

    int32_t Rows() const { return fRows; }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> bytes;
        for (int16_t unit : fUnits) {
            bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(unit) & 0xFF));
            bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(unit) >> 8));
        }
        bytes.insert(bytes.end(), fText.begin(), fText.end());
        return bytes;
    }

private:
    std::vector<int16_t> fUnits;
    std::string fText;
    int32_t fRows = 0;
};

inline constexpr int32_t kRowWidth = 10;

// Writes the scripts as the entries of one script file with the file's own
// writing code.
inline bool WriteScriptFile(const UUDirectory& directory, const char* name, uint16_t number,
                     const std::vector<Script>& scripts) {
    MMScriptFile file;
    const int32_t count = static_cast<int32_t>(scripts.size());
    if (!file.Create(directory, name, count, number)) return false;
    if (!(file.SetMacScript(MMScriptFile::kNoMacScript) && file.SetFormatCount(1) &&
          file.SetFormatWidth(0, kRowWidth))) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!(file.SetRowCount(i, static_cast<uint32_t>(scripts[i].Rows())) && file.SetEntryFormat(i, 0))) {
            return false;
        }
    }
    if (!file.RewriteHeader()) return false;
    UURandomAccessStream& stream = file.Stream();
    for (int32_t i = 0; i < count; ++i) {
        const std::vector<uint8_t> bytes = scripts[i].Bytes();
        if (!file.SetEntryOffset(i, static_cast<uint32_t>(stream.Tell()))) return false;
        stream.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    return file.SetEndOffset() && file.CloseWithChecksum(true);
}


inline constexpr uint16_t kSoundFileNumber = 7;
inline constexpr int32_t kSoundMs = 500; // 11025 frames at 22050 Hz

// One silent 16-bit stereo sound of 500 ms.
inline bool WriteSoundFile(const UUDirectory& directory, const char* name) {
    MMSoundResourceFile file;
    if (!file.Create(directory, name, 1, kSoundFileNumber)) return false;
    if (!(file.SetRateCode(0, 1) && file.SetSixteenBit(0, true) && file.SetStereo(0, true) &&
          file.SetStreamMode(0, 0) && file.SetEnvelopeMode(0, 0) && file.SetCompressed(0, false) &&
          file.SetEnvelopeSize(0, 0) && file.SetDecodedLength(0, 0) && file.RewriteHeader())) {
        return false;
    }
    const std::vector<uint8_t> bytes(static_cast<size_t>(22050 / 2) * 4, 0);
    UURandomAccessStream& stream = file.Stream();
    if (!file.SetEntryOffset(0, static_cast<uint32_t>(stream.Tell()))) return false;
    stream.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    return file.SetEndOffset() && file.CloseWithChecksum(true);
}

} // namespace animationscript
