#include "platform/Scanner.h"

#include "platform/CodePage.h"
#include "platform/DialogScript.h"
#include "platform/FileDialog.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/TextCompare.h"
#include "platform/Thread.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr uint32_t kDefaultSilenceMs = 30000;
std::atomic<uint32_t> gSilenceMs{kDefaultSilenceMs};
std::atomic<bool> gManagerAbsent{false};

// The largest frame read from a device and the most pixels a picture may
// have; a device that announces or sends more is refused.
constexpr size_t kMaxFrameBytes = size_t{1} << 30;
constexpr int64_t kMaxPixels = int64_t{1} << 28;

constexpr char kEventMessageName[] = "Platform::ScannerSourceEvent";
constexpr char kUserSelectCaption[] = "Select Source";

// --- The device thread -----------------------------------------------------------------------------

// What a call waiting for the device thread sees: each Tick (data from the
// device) starts its time-out again, Finish ends the wait.
class Watch {
public:
    void Tick() {
        {
            std::lock_guard<std::mutex> lock(fLock);
            ++fTicks;
        }
        fChanged.notify_all();
    }
    void Finish() {
        {
            std::lock_guard<std::mutex> lock(fLock);
            fDone = true;
        }
        fChanged.notify_all();
    }
    bool IsDone() {
        std::lock_guard<std::mutex> lock(fLock);
        return fDone;
    }
    // True when the job finished; false when it stayed silent for timeoutMs.
    bool WaitWhileAlive(uint32_t timeoutMs) {
        std::unique_lock<std::mutex> lock(fLock);
        uint64_t seen = fTicks;
        for (;;) {
            const bool moved = fChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                 [&] { return fDone || fTicks != seen; });
            if (!moved) return false;
            if (fDone) return true;
            seen = fTicks;
        }
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    uint64_t fTicks = 0;
    bool fDone = false;
};

// The one thread that calls the device library. Made on first use and never
// ended (it may be stuck in a device that does not answer); its jobs own what
// they use, so that a caller that gave up leaves nothing dangling.
class DeviceThread {
public:
    static DeviceThread& Instance() {
        static DeviceThread* sThread = new DeviceThread;
        return *sThread;
    }

    // Runs the job there and waits while it stays alive. False when it went
    // silent (it still runs to its end later) or when an earlier job is still
    // silent (the job is not run then).
    bool Run(std::function<void(Watch&)> job) {
        auto watch = std::make_shared<Watch>();
        {
            std::lock_guard<std::mutex> lock(fLock);
            if (fSilent && !fSilent->IsDone()) return false;
            fSilent.reset();
            fJobs.push_back([watch, job = std::move(job)] {
                job(*watch);
                watch->Finish();
            });
        }
        fWake.notify_one();
        if (watch->WaitWhileAlive(gSilenceMs.load(std::memory_order_relaxed))) return true;
        std::lock_guard<std::mutex> lock(fLock);
        fSilent = watch;
        return false;
    }

    // Queues the job without waiting.
    void Post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(fLock);
            fJobs.push_back(std::move(job));
        }
        fWake.notify_one();
    }

private:
    DeviceThread() { std::thread([this] { Loop(); }).detach(); }

    void Loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(fLock);
                fWake.wait(lock, [this] { return !fJobs.empty(); });
                job = std::move(fJobs.front());
                fJobs.pop_front();
            }
            job();
        }
    }

    std::mutex fLock;
    std::condition_variable fWake;
    std::deque<std::function<void()>> fJobs;
    std::shared_ptr<Watch> fSilent; // the last job a caller gave up on
};

// --- Device library helpers (device thread only) ---------------------------------------------------

struct FoundDevice {
    std::string name; // the library's device name
    std::string vendor;
    std::string model;
    std::string type;
};

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// The active option of that name; 0 when there is none.
SANE_Int FindOption(SANE_Handle handle, const char* name) {
    SANE_Int count = 0;
    const SANE_Option_Descriptor* first = sane_get_option_descriptor(handle, 0);
    if (!first || first->type != SANE_TYPE_INT || first->size != sizeof(SANE_Word)) return 0;
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return 0;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
        if (d && d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)) return i;
    }
    return 0;
}

bool IsNumberOption(const SANE_Option_Descriptor* d) {
    return d && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) && d->size == sizeof(SANE_Word);
}

int32_t WordToDpi(const SANE_Option_Descriptor* d, SANE_Word word) {
    const double value = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
    if (!(value > 0) || value > 100000) return 0;
    return static_cast<int32_t>(std::lround(value));
}

// The current resolution; 0 when the device has none to tell.
int32_t CurrentResolution(SANE_Handle handle) {
    const SANE_Int option = FindOption(handle, SANE_NAME_SCAN_RESOLUTION);
    const SANE_Option_Descriptor* d = option ? sane_get_option_descriptor(handle, option) : nullptr;
    if (!IsNumberOption(d)) return 0;
    SANE_Word word = 0;
    if (sane_control_option(handle, option, SANE_ACTION_GET_VALUE, &word, nullptr) != SANE_STATUS_GOOD) return 0;
    return WordToDpi(d, word);
}

// What the source's dialog offers, read from the device's options.
ScanDialogOffer ReadOffer(SANE_Handle handle) {
    ScanDialogOffer offer;
    if (SANE_Int option = FindOption(handle, SANE_NAME_SCAN_RESOLUTION)) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, option);
        if (IsNumberOption(d)) {
            offer.current.resolution = CurrentResolution(handle);
            if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
                const int32_t low = WordToDpi(d, d->constraint.range->min);
                const int32_t high = WordToDpi(d, d->constraint.range->max);
                static constexpr int32_t kCommon[] = {50, 75, 100, 150, 200, 300, 600, 1200};
                for (int32_t dpi : kCommon) {
                    if (dpi >= low && dpi <= high) offer.resolutions.push_back(dpi);
                }
            } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
                const SANE_Word count = std::clamp<SANE_Word>(d->constraint.word_list[0], 0, 64);
                for (SANE_Word i = 1; i <= count; ++i) {
                    if (int32_t dpi = WordToDpi(d, d->constraint.word_list[i])) offer.resolutions.push_back(dpi);
                }
            }
            if (offer.current.resolution > 0) offer.resolutions.push_back(offer.current.resolution);
            std::sort(offer.resolutions.begin(), offer.resolutions.end());
            offer.resolutions.erase(std::unique(offer.resolutions.begin(), offer.resolutions.end()),
                                    offer.resolutions.end());
        }
    }
    if (SANE_Int option = FindOption(handle, SANE_NAME_SCAN_MODE)) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, option);
        if (d && d->type == SANE_TYPE_STRING && d->size > 0 && d->constraint_type == SANE_CONSTRAINT_STRING_LIST &&
            d->constraint.string_list) {
            for (int i = 0; i < 64 && d->constraint.string_list[i]; ++i) {
                offer.modes.push_back(d->constraint.string_list[i]);
            }
            std::vector<char> value(static_cast<size_t>(d->size) + 1, '\0');
            if (sane_control_option(handle, option, SANE_ACTION_GET_VALUE, value.data(), nullptr) ==
                SANE_STATUS_GOOD) {
                offer.current.mode = value.data();
            }
        }
    }
    return offer;
}

// Sets what the settings name; a value the device refuses leaves its own.
void ApplySettings(SANE_Handle handle, const ScanSettings& settings) {
    // The mode first: changing it may change the other options.
    if (!settings.mode.empty()) {
        if (SANE_Int option = FindOption(handle, SANE_NAME_SCAN_MODE)) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, option);
            if (d && d->type == SANE_TYPE_STRING && d->size > 0 && settings.mode.size() < static_cast<size_t>(d->size)) {
                std::vector<char> value(static_cast<size_t>(d->size), '\0');
                std::memcpy(value.data(), settings.mode.data(), settings.mode.size());
                (void)sane_control_option(handle, option, SANE_ACTION_SET_VALUE, value.data(), nullptr);
            }
        }
    }
    if (settings.resolution > 0) {
        if (SANE_Int option = FindOption(handle, SANE_NAME_SCAN_RESOLUTION)) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, option);
            if (IsNumberOption(d)) {
                SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(settings.resolution) : settings.resolution;
                (void)sane_control_option(handle, option, SANE_ACTION_SET_VALUE, &word, nullptr);
            }
        }
    }
}

// A picture being put together from the device's frames: 8-bit samples,
// rows from the top, one (grey) or three (red, green, blue) a pixel.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    std::vector<uint8_t> samples;
};

// The sample of pixel x, channel c of a raw row at the frame's depth
// (16-bit samples are in the machine's byte order; a set bit of a 1-bit
// grey frame is black).
uint8_t SampleAt(const uint8_t* row, int32_t index, SANE_Int depth, bool lineArt) {
    switch (depth) {
    case 8: return row[index];
    case 16: {
        uint16_t value;
        std::memcpy(&value, row + 2 * static_cast<size_t>(index), sizeof value);
        return static_cast<uint8_t>(value >> 8);
    }
    default: {
        const bool set = (row[index / 8] >> (7 - index % 8)) & 1;
        return lineArt ? (set ? 0 : 255) : (set ? 255 : 0);
    }
    }
}

// Adds one frame's rows to the picture; false for a frame that does not fit
// the picture or that this layer cannot read.
bool AddFrame(const SANE_Parameters& p, const std::vector<uint8_t>& raw, Picture& picture) {
    if (p.depth != 1 && p.depth != 8 && p.depth != 16) return false;
    if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0) return false;
    int32_t channels = 0;
    int32_t channel = 0;
    switch (p.format) {
    case SANE_FRAME_GRAY: channels = 1; break;
    case SANE_FRAME_RGB: channels = 3; break;
    case SANE_FRAME_RED: channels = 1; channel = 0; break;
    case SANE_FRAME_GREEN: channels = 1; channel = 1; break;
    case SANE_FRAME_BLUE: channels = 1; channel = 2; break;
    default: return false;
    }
    // A 1-bit colour frame has no agreed meaning; it is refused.
    if (p.depth == 1 && p.format != SANE_FRAME_GRAY) return false;
    const int64_t needed = (static_cast<int64_t>(p.pixels_per_line) * channels * p.depth + 7) / 8;
    if (p.bytes_per_line < needed) return false;
    int64_t lines = static_cast<int64_t>(raw.size()) / p.bytes_per_line;
    if (p.lines >= 0) lines = std::min<int64_t>(lines, p.lines);
    if (lines <= 0) return false;
    if (static_cast<int64_t>(p.pixels_per_line) * lines > kMaxPixels) return false;

    const bool separate = p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB;
    if (picture.channels == 0) {
        picture.width = p.pixels_per_line;
        picture.height = static_cast<int32_t>(lines);
        picture.channels = separate ? 3 : channels;
        picture.samples.assign(static_cast<size_t>(picture.width) * picture.height * picture.channels, 0);
    } else {
        // Only the colour planes of a three-frame picture follow a first frame.
        if (!separate || picture.channels != 3 || p.pixels_per_line != picture.width) return false;
        picture.height = static_cast<int32_t>(std::min<int64_t>(picture.height, lines));
    }
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* row = raw.data() + static_cast<size_t>(y) * p.bytes_per_line;
        uint8_t* out = picture.samples.data() + static_cast<size_t>(y) * picture.width * picture.channels;
        if (separate) {
            for (int32_t x = 0; x < picture.width; ++x) {
                out[static_cast<size_t>(x) * 3 + channel] = SampleAt(row, x, p.depth, false);
            }
        } else {
            for (int32_t i = 0; i < picture.width * channels; ++i) {
                out[i] = SampleAt(row, i, p.depth, p.format == SANE_FRAME_GRAY);
            }
        }
    }
    return true;
}

void PutLittle(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The packed DIB of the picture (see Scanner.h).
std::vector<uint8_t> MakeDib(const Picture& picture, int32_t dpi) {
    const bool grey = picture.channels == 1;
    const uint32_t bitsPerPixel = grey ? 8 : 24;
    const size_t stride = (static_cast<size_t>(picture.width) * bitsPerPixel / 8 + 3) & ~size_t{3};
    const size_t paletteBytes = grey ? 256 * 4 : 0;
    const size_t imageBytes = stride * static_cast<size_t>(picture.height);
    std::vector<uint8_t> dib(40 + paletteBytes + imageBytes, 0);
    const uint32_t perMetre = dpi > 0 ? static_cast<uint32_t>(std::lround(dpi / 0.0254)) : 0;
    PutLittle(dib, 0, 40, 4);
    PutLittle(dib, 4, static_cast<uint32_t>(picture.width), 4);
    PutLittle(dib, 8, static_cast<uint32_t>(picture.height), 4);
    PutLittle(dib, 12, 1, 2);
    PutLittle(dib, 14, bitsPerPixel, 2);
    PutLittle(dib, 16, 0, 4); // no compression
    PutLittle(dib, 20, static_cast<uint32_t>(imageBytes), 4);
    PutLittle(dib, 24, perMetre, 4);
    PutLittle(dib, 28, perMetre, 4);
    PutLittle(dib, 32, grey ? 256 : 0, 4);
    if (grey) {
        for (uint32_t i = 0; i < 256; ++i) PutLittle(dib, 40 + 4 * i, i | i << 8 | i << 16, 4);
    }
    uint8_t* bits = dib.data() + 40 + paletteBytes;
    for (int32_t y = 0; y < picture.height; ++y) {
        // The picture's bottom row comes first.
        const uint8_t* in =
            picture.samples.data() + static_cast<size_t>(picture.height - 1 - y) * picture.width * picture.channels;
        uint8_t* out = bits + static_cast<size_t>(y) * stride;
        if (grey) {
            std::memcpy(out, in, static_cast<size_t>(picture.width));
        } else {
            for (int32_t x = 0; x < picture.width; ++x) {
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
        }
    }
    return dib;
}

// Reads one frame to its end.
SANE_Status ReadFrame(SANE_Handle handle, const SANE_Parameters& p, Watch& watch, std::vector<uint8_t>& raw) {
    raw.clear();
    if (p.lines > 0 && p.bytes_per_line > 0) {
        const uint64_t expected = static_cast<uint64_t>(p.lines) * static_cast<uint64_t>(p.bytes_per_line);
        if (expected > kMaxFrameBytes) return SANE_STATUS_NO_MEM;
        raw.reserve(static_cast<size_t>(expected));
    }
    std::vector<SANE_Byte> buffer(65536);
    for (;;) {
        SANE_Int length = 0;
        const SANE_Status status = sane_read(handle, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
        if (status == SANE_STATUS_EOF) return SANE_STATUS_GOOD;
        if (status != SANE_STATUS_GOOD) return status;
        if (length < 0 || static_cast<size_t>(length) > buffer.size()) return SANE_STATUS_INVAL;
        if (length == 0) continue;
        if (raw.size() + static_cast<size_t>(length) > kMaxFrameBytes) return SANE_STATUS_NO_MEM;
        raw.insert(raw.end(), buffer.begin(), buffer.begin() + length);
        watch.Tick();
    }
}

// Scans one picture with the settings into a DIB.
SANE_Status ScanPicture(SANE_Handle handle, const ScanSettings& settings, Watch& watch, std::vector<uint8_t>& dib) {
    ApplySettings(handle, settings);
    Picture picture;
    std::vector<uint8_t> raw;
    SANE_Status status = SANE_STATUS_GOOD;
    for (int frame = 0;; ++frame) {
        // A picture has one frame, or three colour planes.
        if (frame == 3) {
            status = SANE_STATUS_INVAL;
            break;
        }
        status = sane_start(handle);
        if (status != SANE_STATUS_GOOD) break;
        watch.Tick();
        SANE_Parameters p{};
        status = sane_get_parameters(handle, &p);
        if (status != SANE_STATUS_GOOD) break;
        status = ReadFrame(handle, p, watch, raw);
        if (status != SANE_STATUS_GOOD) break;
        if (!AddFrame(p, raw, picture)) {
            status = SANE_STATUS_INVAL;
            break;
        }
        if (p.last_frame) break;
    }
    sane_cancel(handle);
    if (status == SANE_STATUS_GOOD) dib = MakeDib(picture, CurrentResolution(handle));
    return status;
}

// --- The manager -----------------------------------------------------------------------------------------

struct Device {
    std::string deviceName; // the library's
    ScanIdentity identity;
};

enum class SourceState { kClosed, kOpen, kEnabled, kTransferReady, kTransferred };

enum class LibraryState { kNotStarted, kStarted, kFailed, kEnded };

struct Manager {
    std::mutex lock;
    // Written by the device thread when the start ends.
    std::shared_ptr<std::atomic<LibraryState>> library =
        std::make_shared<std::atomic<LibraryState>>(LibraryState::kNotStarted);
    bool open = false;
    std::vector<Device> devices;
    size_t next = 0;
    uint16_t condition = kScanConditionSuccess;

    // The open source (one at a time).
    SourceState state = SourceState::kClosed;
    Device source;
    SANE_Handle handle = nullptr;
    uint32_t eventThread = 0;
    uint64_t serial = 0; // tells the events of one enabling from those of earlier ones
    ScanSettings settings;
    ScanDialogOffer offer;
    const uint32_t eventMessage = RegisterMessage(kEventMessageName);
};

Manager& TheManager() {
    static Manager* sManager = new Manager;
    return *sManager;
}

uint16_t Fail(Manager& m, uint16_t condition) {
    m.condition = condition;
    return kScanFailure;
}

void CopyText(char (&out)[kScanNameCapacity], std::string_view text) {
    const size_t n = std::min(text.size(), kScanNameCapacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The text cut to fit a name field without splitting a double-byte character.
std::string Fitted(const std::string& text, size_t limit) {
    size_t end = 0;
    while (end < text.size()) {
        const size_t next = CharNext(text, end);
        if (next > limit || next <= end) break;
        end = next;
    }
    return text.substr(0, end);
}

// The sources as the manager lists them: product names are the models (with
// the device name when several devices share a model), unique and fitting
// the name field.
std::vector<Device> MakeDevices(const std::vector<FoundDevice>& found) {
    constexpr size_t kLimit = kScanNameCapacity - 1;
    std::vector<Device> devices;
    for (size_t i = 0; i < found.size(); ++i) {
        const FoundDevice& f = found[i];
        std::string name = FromUtf8(f.model.empty() ? f.name : f.model);
        const bool shared = std::count_if(found.begin(), found.end(), [&](const FoundDevice& other) {
                                return (other.model.empty() ? other.name : other.model) ==
                                       (f.model.empty() ? f.name : f.model);
                            }) > 1;
        if (shared && !f.model.empty()) name += " (" + FromUtf8(f.name) + ")";
        const std::string base = name;
        name = Fitted(base, kLimit);
        for (int k = 2; std::any_of(devices.begin(), devices.end(),
                                    [&](const Device& d) { return name == d.identity.productName; });
             ++k) {
            const std::string suffix = " #" + std::to_string(k);
            name = Fitted(base, kLimit - suffix.size()) + suffix;
        }
        Device device;
        device.deviceName = f.name;
        ScanIdentity& id = device.identity;
        id.id = static_cast<uint32_t>(i + 1);
        id.version.majorNum = 1;
        CopyText(id.version.info, Fitted(FromUtf8(f.name), kLimit));
        id.protocolMajor = 1;
        id.protocolMinor = 9;
        id.supportedGroups = kScanGroupsControlAndImage;
        CopyText(id.manufacturer, Fitted(FromUtf8(f.vendor), kLimit));
        CopyText(id.productFamily, Fitted(FromUtf8(f.type), kLimit));
        CopyText(id.productName, name);
        devices.push_back(device);
    }
    return devices;
}

void EndLibraryAfterBackends();

// The devices the library finds now; none when it does not answer.
std::vector<Device> ListDevices() {
    auto found = std::make_shared<std::vector<FoundDevice>>();
    const bool answered = DeviceThread::Instance().Run([found](Watch&) {
        const SANE_Device** list = nullptr;
        const bool listed = sane_get_devices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list;
        // Backends may make their static objects only when they look for
        // devices.
        EndLibraryAfterBackends();
        if (!listed) return;
        for (size_t i = 0; list[i]; ++i) {
            if (!list[i]->name || !*list[i]->name) continue;
            found->push_back({list[i]->name, Text(list[i]->vendor), Text(list[i]->model), Text(list[i]->type)});
        }
    });
    return answered ? MakeDevices(*found) : std::vector<Device>{};
}

// Ends the use of a device handle: at once when the device thread answers,
// else behind the call it is stuck in. A close that itself went silent still
// runs later, so the queued one closes only when that one never ran.
void CloseHandle(SANE_Handle handle) {
    if (!handle) return;
    auto closed = std::make_shared<bool>(false); // device thread only
    auto close = [handle, closed] {
        if (*closed) return;
        *closed = true;
        sane_cancel(handle);
        sane_close(handle);
    };
    if (!DeviceThread::Instance().Run([close](Watch&) { close(); })) DeviceThread::Instance().Post(close);
}

void PostSourceEvent(const Manager& m, uint16_t message) {
    (void)PostToThread(m.eventThread, m.eventMessage, message, static_cast<LParam>(m.serial));
}

std::string ScanLogLine(const ScanDialogOffer& offer, const ScanSettings& settings, bool scan, const std::string& note) {
    std::string line = "scanner source=" + QuoteForDialogLog(offer.sourceName) +
                       " resolution=" + std::to_string(settings.resolution) +
                       " mode=" + QuoteForDialogLog(settings.mode) + (scan ? " -> scan" : " -> cancel");
    if (!note.empty()) line += " (" + note + ")";
    return line;
}

// The source's answer taken from the dialog script: "scan" or "cancel",
// after "scan" optionally resolution=<dpi> and, last, mode=<the rest>.
bool ScriptedScan(const ScanDialogOffer& offer, ScanSettings& settings, std::string& note) {
    std::string value;
    switch (TakeDialogAnswer("scanner", value)) {
    case ScriptResult::kExhausted: note = "script: no line left"; return false;
    case ScriptResult::kMismatch: note = "script: next line is " + QuoteForDialogLog(value); return false;
    case ScriptResult::kAnswered: break;
    }
    std::string_view rest = value;
    auto nextWord = [&rest] {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        size_t end = 0;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
        std::string_view word = rest.substr(0, end);
        rest.remove_prefix(end);
        return word;
    };
    const std::string_view verb = nextWord();
    if (EqualsIgnoringAsciiCase(verb, "cancel") && rest.find_first_not_of(" \t") == std::string_view::npos) {
        return false;
    }
    if (!EqualsIgnoringAsciiCase(verb, "scan")) {
        note = "script: answer " + QuoteForDialogLog(value) + " not offered";
        return false;
    }
    for (std::string_view word = nextWord(); !word.empty(); word = nextWord()) {
        if (word.size() > 11 && EqualsIgnoringAsciiCase(word.substr(0, 11), "resolution=")) {
            const std::string number(word.substr(11));
            const int32_t dpi = static_cast<int32_t>(std::strtol(number.c_str(), nullptr, 10));
            if (std::find(offer.resolutions.begin(), offer.resolutions.end(), dpi) == offer.resolutions.end()) {
                note = "script: resolution " + number + " not offered";
                return false;
            }
            settings.resolution = dpi;
        } else if (word.size() > 5 && EqualsIgnoringAsciiCase(word.substr(0, 5), "mode=")) {
            std::string mode(word.substr(5));
            mode += rest;
            while (!mode.empty() && (mode.back() == ' ' || mode.back() == '\t')) mode.pop_back();
            rest = {};
            auto offered = std::find_if(offer.modes.begin(), offer.modes.end(),
                                        [&](const std::string& m) { return EqualsIgnoringAsciiCase(m, mode); });
            if (offered == offer.modes.end()) {
                note = "script: mode " + QuoteForDialogLog(mode) + " not offered";
                return false;
            }
            settings.mode = *offered;
        } else {
            note = "script: answer " + QuoteForDialogLog(value) + " not offered";
            return false;
        }
    }
    return true;
}

// The dialog's answer, on the UI thread: the settings are kept and the
// source's event goes to the thread that enabled it.
void DialogAnswered(uint64_t serial, bool scan, const ScanSettings& chosen) {
    Manager& m = TheManager();
    std::lock_guard<std::mutex> lock(m.lock);
    if (m.serial != serial || m.state != SourceState::kEnabled) return;
    if (scan) m.settings = chosen;
    LogDialog(ScanLogLine(m.offer, scan ? chosen : m.settings, scan, ""));
    PostSourceEvent(m, scan ? kScanMsgTransferReady : kScanMsgCloseSourceRequest);
}

// --- Manager triplets ---

uint16_t OpenManager(Manager& m) {
    if (m.open) return Fail(m, kScanConditionSequenceError);
    m.devices = ListDevices();
    m.next = 0;
    m.open = true;
    return kScanSuccess;
}

uint16_t CloseManager(Manager& m) {
    if (!m.open || m.state != SourceState::kClosed) return Fail(m, kScanConditionSequenceError);
    m.open = false;
    m.devices.clear();
    return kScanSuccess;
}

uint16_t ListIdentity(Manager& m, uint16_t message, ScanIdentity& identity) {
    if (!m.open) return Fail(m, kScanConditionSequenceError);
    if (message == kScanMsgGetNext) {
        if (m.next >= m.devices.size()) return kScanEndOfList;
        identity = m.devices[m.next++].identity;
        return kScanSuccess;
    }
    if (m.devices.empty()) return Fail(m, kScanConditionNoSource);
    identity = m.devices.front().identity;
    if (message == kScanMsgGetFirst) m.next = 1;
    return kScanSuccess;
}

uint16_t UserSelect(Manager& m, std::unique_lock<std::mutex>& lock, ScanIdentity& identity) {
    if (!m.open) return Fail(m, kScanConditionSequenceError);
    if (m.devices.empty()) return Fail(m, kScanConditionNoSource);
    ChoiceDialogRequest request;
    request.caption = kUserSelectCaption;
    for (size_t i = 0; i < m.devices.size(); ++i) {
        request.items.push_back(m.devices[i].identity.productName);
        if (std::strcmp(m.devices[i].identity.productName, identity.productName) == 0 && request.selected < 0) {
            request.selected = static_cast<int32_t>(i);
        }
    }
    const std::vector<Device> shown = m.devices;
    lock.unlock();
    const int32_t chosen = RunChoiceDialog(request);
    lock.lock();
    if (chosen < 0 || static_cast<size_t>(chosen) >= shown.size()) return kScanCancel;
    identity = shown[static_cast<size_t>(chosen)].identity;
    return kScanSuccess;
}

uint16_t OpenSource(Manager& m, ScanIdentity& identity) {
    if (!m.open) return Fail(m, kScanConditionSequenceError);
    if (m.state != SourceState::kClosed) return Fail(m, kScanConditionMaxConnections);
    if (m.devices.empty()) return Fail(m, kScanConditionNoSource);
    auto device = m.devices.begin();
    if (identity.productName[0] != '\0') {
        device = std::find_if(m.devices.begin(), m.devices.end(), [&](const Device& d) {
            return std::strncmp(d.identity.productName, identity.productName, kScanNameCapacity) == 0;
        });
        if (device == m.devices.end()) return Fail(m, kScanConditionNoSource);
    }
    struct Opened {
        SANE_Status status = SANE_STATUS_IO_ERROR;
        SANE_Handle handle = nullptr;
    };
    auto opened = std::make_shared<Opened>();
    const std::string name = device->deviceName;
    if (!DeviceThread::Instance().Run([opened, name](Watch&) {
            opened->status = sane_open(name.c_str(), &opened->handle);
        })) {
        // A device that does not answer counts as missing; should the open
        // ever finish, its handle is closed again.
        DeviceThread::Instance().Post([opened] {
            if (opened->status == SANE_STATUS_GOOD && opened->handle) sane_close(opened->handle);
        });
        return Fail(m, kScanConditionNoSource);
    }
    if (opened->status != SANE_STATUS_GOOD || !opened->handle) {
        return Fail(m, opened->status == SANE_STATUS_NO_MEM ? kScanConditionLowMemory : kScanConditionOperationError);
    }
    m.handle = opened->handle;
    m.source = *device;
    m.state = SourceState::kOpen;
    m.settings = {};
    identity = device->identity;
    return kScanSuccess;
}

uint16_t CloseSource(Manager& m, const ScanIdentity& identity) {
    if (m.state == SourceState::kClosed || identity.id != m.source.identity.id) {
        return Fail(m, kScanConditionBadDestination);
    }
    if (m.state != SourceState::kOpen) return Fail(m, kScanConditionSequenceError);
    CloseHandle(m.handle);
    m.handle = nullptr;
    m.state = SourceState::kClosed;
    return kScanSuccess;
}

// --- Source triplets ---

uint16_t EnableSource(Manager& m, std::unique_lock<std::mutex>& lock, const ScanUserInterface& ui) {
    if (m.state != SourceState::kOpen) return Fail(m, kScanConditionSequenceError);
    auto offer = std::make_shared<ScanDialogOffer>();
    SANE_Handle handle = m.handle;
    if (handle && !DeviceThread::Instance().Run([offer, handle](Watch&) { *offer = ReadOffer(handle); })) {
        return Fail(m, kScanConditionOperationError);
    }
    offer->sourceName = ToUtf8(m.source.identity.productName);
    m.offer = *offer;
    m.settings = offer->current;
    ++m.serial;
    m.eventThread = CurrentThreadId();
    EnsureMessageQueue();
    m.state = SourceState::kEnabled;
    if (!ui.showUi) {
        PostSourceEvent(m, kScanMsgTransferReady);
        return kScanSuccess;
    }
    if (DialogScriptActive()) {
        ScanSettings chosen = m.settings;
        std::string note;
        const bool scan = ScriptedScan(m.offer, chosen, note);
        if (scan) m.settings = chosen;
        LogDialog(ScanLogLine(m.offer, m.settings, scan, note));
        PostSourceEvent(m, scan ? kScanMsgTransferReady : kScanMsgCloseSourceRequest);
        return kScanSuccess;
    }
    if (!HasGui()) {
        LogDialog(ScanLogLine(m.offer, m.settings, false, "no user interface"));
        m.state = SourceState::kOpen;
        return Fail(m, kScanConditionOperationError);
    }
    const uint64_t serial = m.serial;
    const ScanDialogOffer shown = m.offer;
    lock.unlock();
    const bool ok = ShowScanDialog(ui.parent, shown, [serial](bool scan, const ScanSettings& chosen) {
        DialogAnswered(serial, scan, chosen);
    });
    lock.lock();
    if (!ok && m.serial == serial && m.state == SourceState::kEnabled) {
        m.state = SourceState::kOpen;
        return Fail(m, kScanConditionOperationError);
    }
    return kScanSuccess;
}

uint16_t DisableSource(Manager& m, std::unique_lock<std::mutex>& lock) {
    if (m.state != SourceState::kEnabled) return Fail(m, kScanConditionSequenceError);
    m.state = SourceState::kOpen;
    ++m.serial; // events still on their way are now stale
    lock.unlock();
    CloseScanDialog();
    lock.lock();
    return kScanSuccess;
}

uint16_t ProcessEvent(Manager& m, ScanEvent& event) {
    event.message = kScanMsgNull;
    if (m.state == SourceState::kClosed || m.state == SourceState::kOpen) return kScanNotSourceEvent;
    const Message* message = event.event;
    if (!message || message->message != m.eventMessage || message->window != kNoWindow) return kScanNotSourceEvent;
    // An event of an earlier enabling is the source's too, but asks nothing.
    if (message->lParam == static_cast<LParam>(m.serial) && m.state == SourceState::kEnabled) {
        event.message = static_cast<uint16_t>(message->wParam);
        if (event.message == kScanMsgTransferReady) m.state = SourceState::kTransferReady;
    }
    return kScanSourceEvent;
}

uint16_t EndTransfer(Manager& m, ScanPendingTransfers& pending) {
    if (m.state != SourceState::kTransferReady && m.state != SourceState::kTransferred) {
        return Fail(m, kScanConditionSequenceError);
    }
    // One picture a Scan: nothing is left to come.
    pending.count = 0;
    m.state = SourceState::kEnabled;
    return kScanSuccess;
}

uint16_t ImageInfo(Manager& m, ScanImageInfo& info) {
    if (m.state != SourceState::kTransferReady) return Fail(m, kScanConditionSequenceError);
    if (!m.handle) return Fail(m, kScanConditionOperationError); // given up after a silent transfer
    struct Read {
        bool ok = false;
        SANE_Parameters parameters{};
        int32_t dpi = 0;
    };
    auto read = std::make_shared<Read>();
    SANE_Handle handle = m.handle;
    const ScanSettings settings = m.settings;
    if (!DeviceThread::Instance().Run([read, handle, settings](Watch&) {
            ApplySettings(handle, settings);
            read->ok = sane_get_parameters(handle, &read->parameters) == SANE_STATUS_GOOD;
            read->dpi = CurrentResolution(handle);
        }) ||
        !read->ok) {
        return Fail(m, kScanConditionOperationError);
    }
    const SANE_Parameters& p = read->parameters;
    const bool grey = p.format == SANE_FRAME_GRAY;
    info = ScanImageInfo{};
    info.xResolution = info.yResolution = static_cast<float>(read->dpi);
    info.imageWidth = p.pixels_per_line;
    info.imageLength = p.lines >= 0 ? p.lines : -1;
    info.samplesPerPixel = grey ? 1 : 3;
    for (int i = 0; i < info.samplesPerPixel; ++i) info.bitsPerSample[i] = 8;
    info.bitsPerPixel = grey ? 8 : 24;
    info.pixelType = grey ? kScanPixelGray : kScanPixelRgb;
    return kScanSuccess;
}

uint16_t NativeTransfer(Manager& m, std::unique_lock<std::mutex>& lock, std::vector<uint8_t>& dib) {
    dib.clear();
    if (m.state != SourceState::kTransferReady) return Fail(m, kScanConditionSequenceError);
    if (!m.handle) return Fail(m, kScanConditionOperationError); // given up after a silent transfer
    struct Scan {
        SANE_Status status = SANE_STATUS_IO_ERROR;
        std::vector<uint8_t> dib;
    };
    auto scan = std::make_shared<Scan>();
    SANE_Handle handle = m.handle;
    const ScanSettings settings = m.settings;
    lock.unlock();
    SetScanDialogBusy(true);
    lock.lock();
    const bool answered = DeviceThread::Instance().Run([scan, handle, settings](Watch& watch) {
        scan->status = ScanPicture(handle, settings, watch, scan->dib);
    });
    lock.unlock();
    SetScanDialogBusy(false);
    lock.lock();
    if (!answered) {
        // The device stopped answering in the middle of the scan: it is given
        // up (its handle closed once the library lets go of it).
        CloseHandle(m.handle);
        m.handle = nullptr;
        return Fail(m, kScanConditionOperationError);
    }
    if (scan->status == SANE_STATUS_CANCELLED) return kScanCancel;
    if (scan->status != SANE_STATUS_GOOD) {
        return Fail(m, scan->status == SANE_STATUS_NO_MEM ? kScanConditionLowMemory : kScanConditionOperationError);
    }
    dib = std::move(scan->dib);
    m.state = SourceState::kTransferred;
    return kScanTransferDone;
}

uint16_t Entry(ScanIdentity* origin, ScanIdentity* destination, uint32_t group, uint16_t dataType, uint16_t message,
               void* data) {
    Manager& m = TheManager();
    std::unique_lock<std::mutex> lock(m.lock);
    if (!origin || !data) return Fail(m, kScanConditionBadValue);
    if (group == kScanGroupImage && dataType == kScanDataImageNativeTransfer) {
        static_cast<std::vector<uint8_t>*>(data)->clear();
    }
    if (group == kScanGroupControl && dataType == kScanDataStatus && message == kScanMsgGet) {
        static_cast<ScanStatus*>(data)->conditionCode = m.condition;
        m.condition = kScanConditionSuccess;
        return kScanSuccess;
    }
    if (!destination) {
        if (group != kScanGroupControl) return Fail(m, kScanConditionBadProtocol);
        if (dataType == kScanDataParent) {
            if (message == kScanMsgOpenManager) return OpenManager(m);
            if (message == kScanMsgCloseManager) return CloseManager(m);
        } else if (dataType == kScanDataIdentity) {
            auto& identity = *static_cast<ScanIdentity*>(data);
            switch (message) {
            case kScanMsgGetFirst:
            case kScanMsgGetNext:
            case kScanMsgGetDefault: return ListIdentity(m, message, identity);
            case kScanMsgUserSelect: return UserSelect(m, lock, identity);
            case kScanMsgOpenSource: return OpenSource(m, identity);
            case kScanMsgCloseSource: return CloseSource(m, identity);
            default: break;
            }
        }
        return Fail(m, kScanConditionBadProtocol);
    }
    if (m.state == SourceState::kClosed || destination->id != m.source.identity.id) {
        return Fail(m, kScanConditionBadDestination);
    }
    if (group == kScanGroupControl) {
        switch (dataType) {
        case kScanDataUserInterface: {
            const auto& ui = *static_cast<const ScanUserInterface*>(data);
            if (message == kScanMsgEnableSource) return EnableSource(m, lock, ui);
            if (message == kScanMsgDisableSource) return DisableSource(m, lock);
            break;
        }
        case kScanDataEvent:
            if (message == kScanMsgProcessEvent) return ProcessEvent(m, *static_cast<ScanEvent*>(data));
            break;
        case kScanDataPendingTransfers:
            if (message == kScanMsgEndTransfer || message == kScanMsgReset) {
                return EndTransfer(m, *static_cast<ScanPendingTransfers*>(data));
            }
            break;
        default: break;
        }
    } else if (group == kScanGroupImage && message == kScanMsgGet) {
        if (dataType == kScanDataImageInfo) return ImageInfo(m, *static_cast<ScanImageInfo*>(data));
        if (dataType == kScanDataImageNativeTransfer) {
            return NativeTransfer(m, lock, *static_cast<std::vector<uint8_t>*>(data));
        }
    }
    return Fail(m, kScanConditionBadProtocol);
}

// The C library loads its stack unwinder the first time a thread in the
// process is cancelled or ends through pthread_exit, holding the program
// loader's lock while it does. The backends end their reader threads with
// pthread_exit and cancel them asynchronously: when a reader ends just as its
// scan is cancelled and neither has loaded the unwinder yet, the reader can
// be cancelled while it loads it and die holding the loader's lock, and the
// process then hangs at exit. A thread of ours that ends through pthread_exit
// before the library starts has the unwinder loaded for good.
void LoadTheUnwinder() {
    pthread_t thread;
    if (pthread_create(
            &thread, nullptr, [](void*) -> void* { pthread_exit(nullptr); }, nullptr) == 0) {
        pthread_join(thread, nullptr);
    }
}

// Keeps the backends the library has loaded mapped until the process ends:
// the library's end unloads them, and a backend thread still running then (a
// device stuck in a silent call) would run into code that is gone, and the
// leak checker could no longer tell the blocks they keep by their library.
void KeepBackendsLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/sane/libsane-")) {
                (void)dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

// At the end of the process, before it unloads what the backends run in:
// the open source's device is cancelled and closed (which ends and waits for
// a backend's reader thread), then the library ends, on the device thread
// behind whatever was queued for it. A device thread stuck in a silent call,
// or a manager busy on another thread, is left as it is. Nothing in a child
// made by fork, which has no device thread.
std::atomic<pid_t> gStartedIn{0};

void EndLibraryAtExit() {
    if (getpid() != gStartedIn) return;
    Manager& m = TheManager();
    std::unique_lock<std::mutex> lock(m.lock, std::try_to_lock);
    if (!lock.owns_lock()) return;
    SANE_Handle handle = m.handle;
    m.handle = nullptr;
    m.state = SourceState::kClosed;
    m.open = false;
    auto library = m.library;
    (void)DeviceThread::Instance().Run([handle, library](Watch&) {
        if (handle) {
            sane_cancel(handle);
            sane_close(handle);
        }
        if (library->load() == LibraryState::kStarted) {
            KeepBackendsLoaded();
            sane_exit();
        }
        library->store(LibraryState::kEnded);
    });
}

// Puts EndLibraryAtExit among the process's exit handlers once more, after
// whatever the backends registered so far: exit handlers run last-registered
// first, so the library ends while the backends' static objects (destroyed by
// handlers of their own) still stand. Called on the device thread after the
// library started and after each look for devices; ending twice does nothing
// the second time.
void EndLibraryAfterBackends() {
    static std::atomic<int> sRegistered{0};
    // Bounded: a program that looks for devices very often keeps its first
    // registrations, made after the backends' first look.
    if (sRegistered.fetch_add(1) < 8) std::atexit(EndLibraryAtExit);
}

} // namespace

ScanManagerEntry LoadScanManager() {
    if (gManagerAbsent.load()) return nullptr;
    Manager& m = TheManager();
    std::lock_guard<std::mutex> lock(m.lock);
    // The library is started once for the life of the process. A start that
    // went silent may still finish: its job records the outcome, and until
    // it has the device thread refuses every other job, a second start too.
    if (m.library->load() == LibraryState::kStarted) return &Entry;
    if (m.library->load() == LibraryState::kEnded) return nullptr;
    gStartedIn = getpid();
    auto library = m.library;
    (void)DeviceThread::Instance().Run([library](Watch&) {
        LoadTheUnwinder();
        SANE_Int version = 0;
        library->store(sane_init(&version, nullptr) == SANE_STATUS_GOOD ? LibraryState::kStarted
                                                                         : LibraryState::kFailed);
        EndLibraryAfterBackends();
    });
    return m.library->load() == LibraryState::kStarted ? &Entry : nullptr;
}

void FreeScanManager() {
    Manager& m = TheManager();
    std::unique_lock<std::mutex> lock(m.lock);
    if (m.state != SourceState::kClosed) {
        ++m.serial;
        m.state = SourceState::kClosed;
        CloseHandle(m.handle);
        m.handle = nullptr;
        lock.unlock();
        CloseScanDialog();
        lock.lock();
    }
    m.open = false;
    m.devices.clear();
}

void SetScanTimeoutForTesting(uint32_t timeoutMs) {
    gSilenceMs.store(timeoutMs ? timeoutMs : kDefaultSilenceMs);
}

void SetScanManagerAbsentForTesting(bool absent) {
    gManagerAbsent.store(absent);
}

void RunOnScanThreadForTesting(std::function<void()> job) {
    DeviceThread::Instance().Post(std::move(job));
}

} // namespace plat
