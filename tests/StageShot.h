#pragma once
// Shared by the tests that read what a program showed: a binary portable
// pixmap (P6) as the stage input script's `shot` writes it, or a screen
// grabbed under Xvfb and converted by ImageMagick, with counts of its
// pixels by colour.
//
// Threads: the test's thread.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace stageshot {

struct Shot {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    bool Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int maximum = 0;
        if (!(in >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255 || width <= 0 ||
            height <= 0 || width > 4096 || height > 4096)
            return false;
        in.get();
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        return static_cast<size_t>(in.gcount()) == pixels.size();
    }
    uint32_t At(int32_t x, int32_t y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return uint32_t{pixels[i]} << 16 | uint32_t{pixels[i + 1]} << 8 | pixels[i + 2];
    }
    // Pixels within `near` of the colour on every channel.
    int32_t Count(uint32_t rgb, int32_t near = 0) const {
        int32_t n = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t c = At(x, y);
                bool close = true;
                for (int shift : {0, 8, 16}) {
                    const int32_t d = static_cast<int32_t>(c >> shift & 0xFF) - static_cast<int32_t>(rgb >> shift & 0xFF);
                    close = close && d <= near && -d <= near;
                }
                n += close;
            }
        return n;
    }
    // Pixels darker than 40 on every channel.
    int32_t Dark() const {
        int32_t n = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t c = At(x, y);
                n += (c >> 16 & 0xFF) < 40 && (c >> 8 & 0xFF) < 40 && (c & 0xFF) < 40;
            }
        return n;
    }
};

// Copies a shot a test took in its own folder into the folder kept for a
// person to look at, through a rename, so that a test program running the
// same road in another process never reads half a file there.
inline void PublishShot(const std::string& shot, const std::string& folder) {
    namespace fs = std::filesystem;
    if (!fs::exists(shot)) return;
    const std::string target = folder + "/" + fs::path(shot).filename().string();
    const std::string partial = target + "." + std::to_string(::getpid());
    std::error_code failed;
    fs::copy_file(shot, partial, fs::copy_options::overwrite_existing, failed);
    if (!failed) fs::rename(partial, target, failed);
    if (failed) fs::remove(partial, failed);
}

// A shell script, run as "bash <script> <name>...", that starts the
// program (its steps asking for shots by name) and takes each named shot,
// in turn, under the X display it runs on: it waits for
// "$SHOTS/<name>.wanted", which the program makes when it reaches that step
// and then holds, grabs the screen into "$SHOTS/<name>.png" and answers with
// "$SHOTS/<name>.taken". Exit 3: the program ended or never asked for a
// shot (within 200 s); 5: a grab failed; otherwise the program's own exit
// status.
inline std::string HandshakeShooter(const std::string& program) {
    return "'" + program + "' & pid=$!\n"
           "for name in \"$@\"; do\n"
           "  for i in $(seq 1 2000); do\n"
           "    [ -e \"$SHOTS/$name.wanted\" ] && break\n"
           "    kill -0 $pid 2>/dev/null || break\n"
           "    sleep 0.1\n"
           "  done\n"
           "  [ -e \"$SHOTS/$name.wanted\" ] || { kill $pid 2>/dev/null; wait $pid; exit 3; }\n"
           "  sleep 0.5\n"
           "  timeout 20 import -window root \"$SHOTS/$name.png\" || { kill $pid; wait $pid; exit 5; }\n"
           "  : > \"$SHOTS/$name.taken\"\n"
           "done\n"
           "wait $pid; exit $?\n";
}

} // namespace stageshot
