#pragma once
// Mouse cursors: shapes made from the system's set, from images, from cursor
// files (animated or static) or from the program's own cursor resources, and
// the cursor a thread shows over its windows.
//
// A cursor is an immutable shape (Cursor), shared through CursorRef: a system
// shape, or one or more frames of pixels with a hot spot, shown in turn by
// steps of their own durations (an animated cursor). A null CursorRef stands
// for no cursor at all: the mouse pointer disappears where it is shown.
//
// Which windows show a cursor: SetCursor sets the calling thread's cursor,
// which every window the thread owns then shows while the mouse is over it
// (a child window of another thread keeps its own). So the stage thread's
// cursor shows over the stage's control window only, and the UI thread's over
// the framework's windows. The change reaches the windows when the UI thread
// next pumps; windows the thread makes later show the default arrow until the
// thread sets its cursor again.
//
// Cursor resources: the program's cursors are compiled in as resources
// (cmake/CursorResources.cmake, `pc_add_cursor_resources`): a numbered image
// (PNG) with its hot spot, or a numbered animated-cursor file. The generated
// source registers its table while the program's static objects are made.
//
// Cursor files: the animated-cursor format (a RIFF "ACON" form: an "anih"
// header, optional "rate" and "seq " lists and a "fram" list of cursor
// images) and the single-image cursor format (a cursor directory whose first
// image is a device-independent bitmap with a mask, or a PNG). Every size,
// count and offset is checked against the bytes held before it is used; bad
// data gives no cursor and EINVAL.
//
// Threads: cursors are plain data, made and read on any thread; the last
// reference may go on any thread. SetCursor and CurrentCursor may be called
// from any thread. Qt objects for a cursor are made on the UI thread only,
// when a window shows it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// The system's own shapes that the programs ask for.
enum class SystemCursor : uint8_t {
    kArrow,
    kIBeam,
    kWait,
};

// One image of a cursor: 32-bit pixels 0xAARRGGBB, row after row from the
// top, with straight (not premultiplied) alpha where 255 is opaque - the
// platform's own layout, not the engine's transparency byte.
struct CursorFrame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    std::vector<uint32_t> pixels;
};

// One step of an animation: which frame shows, for how long.
struct CursorStep {
    uint32_t frame = 0;
    uint32_t durationMs = 0;
};

class Cursor;
using CursorRef = std::shared_ptr<const Cursor>;

class Cursor {
public:
    // The largest frame side, frame count and step count a cursor may have.
    static constexpr int32_t kMaxSide = 256;
    static constexpr size_t kMaxFrames = 256;
    static constexpr size_t kMaxSteps = 4096;

    // A cursor of frames shown by the steps (none: each frame once, in order,
    // for 100 ms); null when there is no frame or too many, a frame is empty,
    // too large, holds the wrong number of pixels or a hot spot outside it,
    // or a step names a frame that does not exist.
    static CursorRef FromFrames(std::vector<CursorFrame> frames, std::vector<CursorStep> steps = {});

    bool IsSystem() const { return fFrames.empty(); }
    // The system shape (kArrow for a cursor of frames).
    SystemCursor System() const { return fSystem; }
    const std::vector<CursorFrame>& Frames() const { return fFrames; }
    const std::vector<CursorStep>& Steps() const { return fSteps; }
    // More than one step: the window cycles through the steps.
    bool IsAnimated() const { return fSteps.size() > 1; }
    // A number no other cursor of the process has.
    uint64_t Serial() const { return fSerial; }

    // Made by the functions here only; public for std::make_shared.
    struct Token {
        explicit Token() = default;
    };
    Cursor(Token, SystemCursor system, std::vector<CursorFrame> frames, std::vector<CursorStep> steps);

private:
    SystemCursor fSystem;
    std::vector<CursorFrame> fFrames;
    std::vector<CursorStep> fSteps;
    uint64_t fSerial;
};

// What a load gives: the cursor, or null and an error number (errno values:
// ENOENT no such resource or file, EINVAL bad data, ENOMEM, or the file
// system's error).
struct [[nodiscard]] CursorLoad {
    CursorRef cursor;
    int error = 0;
};

// The system shape; the same cursor on every call.
CursorRef SystemCursorShape(SystemCursor shape);

// A one-frame cursor from image file bytes (PNG, or another format the image
// library reads) with the hot spot, which must lie inside the image.
CursorLoad CursorFromImage(const uint8_t* data, size_t size, int32_t hotX, int32_t hotY);
// A cursor from the bytes of a cursor file: animated ("RIFF" ... "ACON") or
// a single-image cursor.
CursorLoad CursorFromCursorFile(const uint8_t* data, size_t size);
// Reads the file at `path` (native path, system code page) and makes a
// cursor from its bytes as CursorFromCursorFile does.
CursorLoad LoadCursorFile(const std::string& path);

// --- The program's cursor resources ---------------------------------------------

enum class CursorResourceKind : uint8_t {
    kImage,    // image file bytes (PNG) and the hot spot
    kAnimated, // the bytes of an animated-cursor file; no hot spot here
};

struct CursorResource {
    uint16_t id;
    CursorResourceKind kind;
    const uint8_t* data;
    size_t size;
    int16_t hotX;
    int16_t hotY;
};

struct CursorResourceTable {
    const CursorResource* entries;
    size_t count;
};

// A static object of a generated source (or a test): registers its table on
// construction and takes it out again on destruction. Tables registered
// earlier are searched first. Registration happens before main (single-
// threaded) or on a test's thread before any lookup.
class CursorResourceRegistration {
public:
    explicit CursorResourceRegistration(const CursorResourceTable& table);
    ~CursorResourceRegistration();
    CursorResourceRegistration(const CursorResourceRegistration&) = delete;
    CursorResourceRegistration& operator=(const CursorResourceRegistration&) = delete;

private:
    friend struct CursorResourceChain;
    const CursorResourceTable& fTable;
    CursorResourceRegistration* fNext = nullptr;
};

// The resource of that number and kind, or null.
const CursorResource* FindCursorResource(uint16_t id, CursorResourceKind kind);
// A cursor from the image resource of that number (ENOENT when there is none).
CursorLoad LoadCursorResource(uint16_t id);
// A cursor from the bytes of an animated resource.
CursorLoad CursorFromAnimatedResource(const CursorResource& resource);

// --- Showing ----------------------------------------------------------------------

// Sets the calling thread's cursor (null: the pointer is hidden over the
// thread's windows) and has its windows show it.
void SetCursor(CursorRef cursor);
// The cursor the calling thread set last; null when it hid the pointer or
// has set none yet.
CursorRef CurrentCursor();

} // namespace plat
