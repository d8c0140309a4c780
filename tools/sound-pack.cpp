// sound-pack: builds a sound resource file ("ZURO Sounds") from a manifest
// and the WAV files it names, through the engine's own writing code: the
// sound file's setters (MMSoundResourceFile.h), the sound-byte encoder
// (MMSoundByteCodec.h) and the loudness envelope builder
// (MMLoudnessEnvelope.h).
//
//   sound-pack <manifest> <output file>
//
// The manifest holds one statement a line; blank lines and lines whose first
// non-blank character is '#' are skipped. Paths are relative to the
// manifest's folder.
//
//   file-number 3                 0 to 65535 (decimal or 0x hexadecimal)
//   time-stamps 0x26FF7EFB 0      the two header stamps (default 0 0)
//   sound <name> <file.wav> [option ...]
//                                 one entry from a WAV file: 16-bit PCM,
//                                 mono or stereo, 11025, 22050 or 44100 Hz
//   tone <name> <hz> <ms> <rate> <channels> [option ...]
//                                 one entry made here: a triangle wave of
//                                 hz (1 to rate / 2) lasting ms (1 to 60000)
//                                 at rate (11025, 22050 or 44100) with 1 or
//                                 2 channels, fading linearly to silence;
//                                 the second channel at half the level
//
// Entries are written in manifest order; the name has at most 31 bytes.
// Options:
//
//   compressed                    stored in the sound-byte code, one byte
//                                 per sample (16-bit only)
//   envelope                      the entry begins with its loudness
//                                 envelope (envelope mode 1)
//   eight-bit                     stored as 8-bit unsigned samples (the
//                                 high byte of each sample, plus 128)
//   stream=<0..3>                 the stream mode (default 0: cached whole)
//   amplitude=<1..32767>          a tone's peak level (default 16000)
//   value=<n>                     the entry's 32-bit value (default 0)
//
// Nothing of the output depends on the time or the machine: the same
// manifest and files always give the same bytes (the tones use integer
// arithmetic only). On failure the output file is removed and the program
// ends with status 1.

#include "engine/MMLoudnessEnvelope.h"
#include "engine/MMSoundByteCodec.h"
#include "engine/MMSoundResourceFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceFile.h"
#include "foundation/UUMemory.h"
#include "foundation/UUPath.h"
#include "tools/PackTool.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using packtool::Fail;
using packtool::ParseNumber;
using packtool::ReadWholeFile;
using packtool::Statement;

namespace {

constexpr int32_t kMaxToneMs = 60000;
constexpr int32_t kDefaultAmplitude = 16000;
// Entries and the whole file stay below 2 GB (32-bit offsets, int32 sizes).
constexpr size_t kMaxEntryBytes = 0x7FFFFFFFu;

struct Sound {
    std::string fName;
    std::string fWavePath; // empty for a tone
    int32_t fToneHz = 0;
    int32_t fToneMs = 0;
    int32_t fRate = 0;
    int32_t fChannels = 0;
    int32_t fAmplitude = kDefaultAmplitude;
    bool fCompressed = false;
    bool fEnvelope = false;
    bool fEightBit = false;
    int32_t fStreamMode = 0;
    uint32_t fValue = 0;
    std::string fWhere; // manifest line, for messages
};

struct Manifest {
    packtool::CommonManifest fCommon;
    std::vector<Sound> fSounds;
};

// 16-bit interleaved samples with their rate and channel count.
struct Samples {
    int32_t fRate = 0;
    int32_t fChannels = 0;
    std::vector<int16_t> fValues;
};

bool IsRate(uint64_t rate) {
    return rate == kMMSoundRate11025 || rate == kMMSoundRate22050 || rate == kMMSoundRate44100;
}

int32_t RateCode(int32_t rate) {
    return rate == kMMSoundRate11025 ? 0 : rate == kMMSoundRate22050 ? 1 : 2;
}

// --- Sources ----------------------------------------------------------------------

uint32_t Little(const std::string& bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
}

// A RIFF WAVE file of 16-bit PCM: its "fmt " chunk, then its "data" chunk
// (other chunks are skipped; chunks of odd size are padded to even).
bool ReadWave(const std::string& path, Samples& samples) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        return Fail(path + ": cannot be read");
    }
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return Fail(path + ": not a RIFF WAVE file");
    }
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = Little(bytes, at + 4, 4);
        const size_t body = at + 8;
        if (size > bytes.size() - body) {
            return Fail(path + ": chunk '" + id + "' runs past the end of the file");
        }
        if (id == "fmt ") {
            if (size < 16) {
                return Fail(path + ": the format chunk is too short");
            }
            const uint32_t format = Little(bytes, body, 2);
            const uint32_t channels = Little(bytes, body + 2, 2);
            const uint32_t rate = Little(bytes, body + 4, 4);
            const uint32_t blockAlign = Little(bytes, body + 12, 2);
            const uint32_t bits = Little(bytes, body + 14, 2);
            if (format != 1 || bits != 16) {
                return Fail(path + ": only 16-bit PCM is taken");
            }
            if (channels != 1 && channels != 2) {
                return Fail(path + ": mono or stereo only");
            }
            if (!IsRate(rate)) {
                return Fail(path + ": the rate must be 11025, 22050 or 44100 Hz");
            }
            if (blockAlign != 2 * channels) {
                return Fail(path + ": the block alignment does not fit the format");
            }
            samples.fRate = static_cast<int32_t>(rate);
            samples.fChannels = static_cast<int32_t>(channels);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                return Fail(path + ": the data chunk comes before the format chunk");
            }
            const size_t frame = 2 * static_cast<size_t>(samples.fChannels);
            if (size % frame != 0) {
                return Fail(path + ": the data is not whole frames");
            }
            samples.fValues.resize(size / 2);
            for (size_t i = 0; i < samples.fValues.size(); ++i) {
                samples.fValues[i] = static_cast<int16_t>(Little(bytes, body + 2 * i, 2));
            }
            return true;
        }
        at = body + size + (size & 1);
    }
    return Fail(path + (haveFormat ? ": no data chunk" : ": no format chunk"));
}

// A triangle wave fading linearly to silence; integer arithmetic only, so
// every machine makes the same samples.
void MakeTone(const Sound& sound, Samples& samples) {
    samples.fRate = sound.fRate;
    samples.fChannels = sound.fChannels;
    const int64_t frames = int64_t{sound.fRate} * sound.fToneMs / 1000;
    const uint64_t step = (uint64_t{static_cast<uint32_t>(sound.fToneHz)} << 32) / static_cast<uint32_t>(sound.fRate);
    uint64_t phase = 0;
    samples.fValues.clear();
    for (int64_t i = 0; i < frames; ++i) {
        const int64_t p = static_cast<int64_t>((phase >> 16) & 0xFFFF);
        const int64_t triangle = p < 32768 ? 2 * p - 32768 : 2 * (65535 - p) - 32767; // -32768 .. 32767
        const int64_t level = int64_t{sound.fAmplitude} * (frames - i) / frames;
        const int64_t value = triangle * level / 32768;
        samples.fValues.push_back(static_cast<int16_t>(value));
        if (sound.fChannels == 2) {
            samples.fValues.push_back(static_cast<int16_t>(value / 2));
        }
        phase = (phase + step) & 0xFFFFFFFFu;
    }
}

// --- Manifest ---------------------------------------------------------------------

bool ParseOption(const std::string& option, const std::string& where, Sound& sound) {
    uint64_t number = 0;
    if (option == "compressed") {
        sound.fCompressed = true;
    } else if (option == "envelope") {
        sound.fEnvelope = true;
    } else if (option == "eight-bit") {
        sound.fEightBit = true;
    } else if (option.rfind("stream=", 0) == 0) {
        if (!ParseNumber(option.substr(7), 3, number)) {
            return Fail(where + "stream= takes 0 to 3");
        }
        sound.fStreamMode = static_cast<int32_t>(number);
    } else if (option.rfind("amplitude=", 0) == 0) {
        if (sound.fWavePath.size() > 0 || !ParseNumber(option.substr(10), 32767, number) || number == 0) {
            return Fail(where + "amplitude= belongs to a tone and takes 1 to 32767");
        }
        sound.fAmplitude = static_cast<int32_t>(number);
    } else if (option.rfind("value=", 0) == 0) {
        if (!ParseNumber(option.substr(6), 0xFFFFFFFFu, number)) {
            return Fail(where + "value= takes a 32-bit number");
        }
        sound.fValue = static_cast<uint32_t>(number);
    } else {
        return Fail(where + "unknown option '" + option + "'");
    }
    if (sound.fCompressed && sound.fEightBit) {
        return Fail(where + "a compressed sound is 16-bit: compressed and eight-bit exclude each other");
    }
    return true;
}

bool ReadManifest(const fs::path& path, Manifest& manifest) {
    const fs::path base = path.parent_path();
    const auto statement = [&](const std::string& keyword, const std::vector<std::string>& arguments,
                               const std::string&, const std::string& where) {
        if (keyword != "sound" && keyword != "tone") {
            return Statement::kUnknown;
        }
        const bool tone = keyword == "tone";
        const size_t fixed = tone ? 5 : 2;
        if (arguments.size() < fixed) {
            Fail(where + (tone ? "tone takes a name, hz, ms, a rate and a channel count, then options"
                                  : "sound takes a name and a WAV file, then options"));
            return Statement::kFailed;
        }
        Sound sound;
        sound.fWhere = where;
        sound.fName = arguments[0];
        if (sound.fName.size() >= static_cast<size_t>(kMMSubfileNameSize)) {
            Fail(where + "a sound name has at most 31 bytes");
            return Statement::kFailed;
        }
        if (tone) {
            uint64_t hz = 0, ms = 0, rate = 0, channels = 0;
            if (!ParseNumber(arguments[3], kMMSoundRate44100, rate) || !IsRate(rate)) {
                Fail(where + "the rate must be 11025, 22050 or 44100");
                return Statement::kFailed;
            }
            if (!ParseNumber(arguments[1], rate / 2, hz) || hz == 0) {
                Fail(where + "the frequency is 1 to half the rate");
                return Statement::kFailed;
            }
            if (!ParseNumber(arguments[2], kMaxToneMs, ms) || ms == 0) {
                Fail(where + "the duration is 1 to 60000 ms");
                return Statement::kFailed;
            }
            if (!ParseNumber(arguments[4], 2, channels) || channels == 0) {
                Fail(where + "the channel count is 1 or 2");
                return Statement::kFailed;
            }
            sound.fToneHz = static_cast<int32_t>(hz);
            sound.fToneMs = static_cast<int32_t>(ms);
            sound.fRate = static_cast<int32_t>(rate);
            sound.fChannels = static_cast<int32_t>(channels);
        } else {
            sound.fWavePath = (base / arguments[1]).string();
        }
        for (size_t i = fixed; i < arguments.size(); ++i) {
            if (!ParseOption(arguments[i], where, sound)) {
                return Statement::kFailed;
            }
        }
        manifest.fSounds.push_back(sound);
        return Statement::kDone;
    };
    if (!packtool::ReadManifestLines(path, manifest.fCommon, statement)) {
        return false;
    }
    if (!packtool::CheckEntryCount(path, manifest.fSounds.size(), "sounds")) {
        return false;
    }
    return true;
}

// --- Entries ----------------------------------------------------------------------

// What one entry stores and the header values that describe it.
struct Entry {
    std::vector<uint8_t> fEnvelope;
    std::vector<uint8_t> fData; // PCM in the file's byte order ("II"), or codes
    uint32_t fDecodedLength = 0; // compressed only
    int32_t fRateCode = 0;
    bool fSixteenBit = true;
    bool fStereo = false;
};

bool MakeEntry(const Sound& sound, const Samples& samples, Entry& entry) {
    const size_t count = samples.fValues.size();
    if (count * 2 > kMaxEntryBytes / 2) {
        return Fail(sound.fWhere + "the sound is too long for one entry");
    }
    entry.fRateCode = RateCode(samples.fRate);
    entry.fSixteenBit = !sound.fEightBit;
    entry.fStereo = samples.fChannels == 2;

    // The PCM as the file stores it uncompressed: 16-bit little-endian
    // samples, or 8-bit unsigned ones.
    std::vector<uint8_t> pcm;
    if (sound.fEightBit) {
        for (const int16_t v : samples.fValues) pcm.push_back(static_cast<uint8_t>((v >> 8) + 128));
    } else {
        for (const int16_t v : samples.fValues) {
            const auto u = static_cast<uint16_t>(v);
            pcm.push_back(static_cast<uint8_t>(u & 0xFF));
            pcm.push_back(static_cast<uint8_t>(u >> 8));
        }
    }

    entry.fEnvelope.clear();
    if (sound.fEnvelope) {
        UUMemory reader(pcm.data(), static_cast<int32_t>(pcm.size()));
        FSGrowableMemory writer(256, 256);
        int32_t stretches = 0;
        if (!MMLoudnessEnvelope(reader, static_cast<int32_t>(pcm.size()), entry.fRateCode, entry.fSixteenBit,
                                entry.fStereo ? 1 : 0, writer, stretches) ||
            writer.Size() != stretches) {
            return Fail(sound.fWhere + "the loudness envelope could not be built");
        }
        entry.fEnvelope.assign(writer.Data(), writer.Data() + writer.Size());
    }

    if (sound.fCompressed) {
        MMSoundByteEncoderState state;
        state.fChannels = samples.fChannels;
        entry.fData.assign(count, 0);
        UUSoundBytesCompress(state, samples.fValues.data(), static_cast<int32_t>(count), entry.fData.data());
        entry.fDecodedLength = static_cast<uint32_t>(2 * count);
    } else {
        entry.fData.swap(pcm);
        entry.fDecodedLength = 0;
    }
    return true;
}

bool LoadSamples(const Sound& sound, Samples& samples) {
    if (sound.fWavePath.empty()) {
        MakeTone(sound, samples);
        return true;
    }
    return ReadWave(sound.fWavePath, samples);
}

bool Pack(const Manifest& manifest, const fs::path& output) {
    // Everything is read and made before the file is created, so that a bad
    // source leaves no file behind.
    const size_t n = manifest.fSounds.size();
    std::vector<Entry> entries(n);
    for (size_t i = 0; i < n; ++i) {
        Samples samples;
        if (!LoadSamples(manifest.fSounds[i], samples) || !MakeEntry(manifest.fSounds[i], samples, entries[i])) {
            return false;
        }
    }
    MMSoundResourceFile file;
    if (!packtool::CreateOutput(file, output, n, manifest.fCommon)) {
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i) {
        const Sound& sound = manifest.fSounds[i];
        const Entry& entry = entries[i];
        const auto index = static_cast<int32_t>(i);
        ok = file.SetRateCode(index, entry.fRateCode) && file.SetSixteenBit(index, entry.fSixteenBit) &&
             file.SetStereo(index, entry.fStereo) && file.SetStreamMode(index, sound.fStreamMode) &&
             file.SetEnvelopeMode(index, sound.fEnvelope ? 1 : 0) && file.SetCompressed(index, sound.fCompressed) &&
             file.SetEnvelopeSize(index, static_cast<uint32_t>(entry.fEnvelope.size())) &&
             file.SetDecodedLength(index, entry.fDecodedLength) && file.SetSubfileName(index, sound.fName.c_str()) &&
             file.SetSubfileValue(index, sound.fValue);
    }
    // The header now has its final size; the entries follow it.
    ok = ok && file.RewriteHeader();
    for (size_t i = 0; i < n && ok; ++i) {
        const Entry& entry = entries[i];
        ok = packtool::WriteEntry(file, static_cast<int32_t>(i),
                                  {{entry.fEnvelope.data(), entry.fEnvelope.size()},
                                   {entry.fData.data(), entry.fData.size()}},
                                  output);
    }
    return packtool::FinishOutput(file, ok, manifest.fCommon, output);
}

} // namespace

int main(int argc, char** argv) {
    Manifest manifest;
    return packtool::RunTool(
        argc, argv, "sound-pack", [&](const fs::path& path) { return ReadManifest(path, manifest); },
        [&](const fs::path& output) { return Pack(manifest, output); });
}
