#pragma once
// Shared by the tests that print to PDF files (the platform's printing and
// the framework's print sessions): what pdfinfo says about a file, and the
// first page rasterised by pdftoppm. Every test program that includes it
// sees no print service: the printers of the machine that runs the tests
// neither change what they expect nor get their pages.
//
// Threads: any; each call runs its tool as a child process and waits for it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace printtest {

// Points the print service's client at a server that cannot exist (a socket
// below a file) and drops the variables that name a default printer, before
// anything asks for printers: the PDF printer is then the only one and the
// default, as on a machine without a print service.
inline bool UseNoPrintService() {
    ::setenv("CUPS_SERVER", "/dev/null/cups.sock", 1);
    ::unsetenv("PRINTER");
    ::unsetenv("LPDEST");
    return true;
}
inline const bool gNoPrintService = UseNoPrintService();

// What pdfinfo says about a file: its page count and the size of its first
// page in points; pages -1 when it could not be read.
struct PdfInfo {
    int pages = -1;
    double width = 0.0;
    double height = 0.0;
};

inline PdfInfo ReadPdfInfo(const std::string& path) {
    PdfInfo info;
    FILE* pipe = popen(("pdfinfo '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe) return info;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        int pages = 0;
        double w = 0, h = 0;
        if (std::sscanf(line, "Pages: %d", &pages) == 1) info.pages = pages;
        if (std::sscanf(line, "Page size: %lf x %lf", &w, &h) == 2) {
            info.width = w;
            info.height = h;
        }
    }
    pclose(pipe);
    return info;
}

// The first page rasterised at `dpi` (pdftoppm): width, height and RGB
// bytes; empty when it could not be made.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    uint32_t At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
};

// `prefix` names the scratch image file (prefix.ppm).
inline Raster Rasterise(const std::string& pdf, const std::string& prefix, int dpi) {
    Raster raster;
    const std::string command =
        "pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" + pdf + "' '" + prefix + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return raster;
    std::ifstream in(prefix + ".ppm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> raster.width >> raster.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255 || raster.width <= 0 || raster.height <= 0) return Raster{};
    raster.rgb.resize(static_cast<size_t>(raster.width) * raster.height * 3);
    in.read(reinterpret_cast<char*>(raster.rgb.data()), static_cast<std::streamsize>(raster.rgb.size()));
    if (!in) return Raster{};
    return raster;
}

} // namespace printtest
