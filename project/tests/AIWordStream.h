#pragma once
// Hand-made vector clip-art word streams for the tests of the parser and the
// drawer: each call appends one instruction's words exactly as the format
// lays them out (opcode, then operands), with no checks, so tests can also
// write streams that are damaged on purpose.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/AIParser.h"

namespace aitest {

class WordStream {
public:
    using Point = std::pair<int32_t, int32_t>;

    WordStream& Op(int32_t opcode) { return Word(opcode); }
    WordStream& Word(int32_t word) {
        fWords.push_back(word);
        return *this;
    }
    WordStream& String(std::string_view text) {
        Word(static_cast<int32_t>(text.size()));
        for (char c : text) Word(static_cast<uint8_t>(c));
        return *this;
    }
    static int32_t Colour(uint8_t red, uint8_t green, uint8_t blue) {
        return static_cast<int32_t>(red | (green << 8) | (blue << 16));
    }

    WordStream& BeginLayer() { return Op(0); }
    WordStream& LayerName(std::string_view name) { return Op(1).String(name); }
    WordStream& EndLayer() { return Op(2); }
    WordStream& ArtBox(int32_t l, int32_t t, int32_t r, int32_t b) { return Op(3).Word(l).Word(t).Word(r).Word(b); }
    WordStream& StrokeColor(int32_t colour) { return Op(4).Word(colour); }
    WordStream& FillColor(int32_t colour) { return Op(5).Word(colour); }
    WordStream& MoveTo(int32_t x, int32_t y) { return Op(6).Word(x).Word(y); }
    WordStream& Points(int32_t opcode, std::initializer_list<Point> points) {
        Op(opcode).Word(static_cast<int32_t>(points.size()));
        for (const Point& p : points) Word(p.first).Word(p.second);
        return *this;
    }
    WordStream& LineTo(std::initializer_list<Point> points) { return Points(7, points); }
    WordStream& CurveTo(std::initializer_list<Point> points) { return Points(8, points); }
    WordStream& Stroke() { return Op(9); }
    WordStream& Fill() { return Op(10); }
    WordStream& FillAndStroke() { return Op(11); }
    WordStream& EndPath() { return Op(12); }
    WordStream& ClosePath() { return Op(13); }
    WordStream& LineJoin(int32_t n) { return Op(14).Word(n); }
    WordStream& LineCap(int32_t n) { return Op(15).Word(n); }
    WordStream& LineWidth(int32_t n) { return Op(16).Word(n); }
    WordStream& Reserved() { return Op(17); }
    WordStream& Save() { return Op(18); }
    WordStream& Restore() { return Op(19); }
    WordStream& ColorLayer(int32_t colour, std::string_view name) { return Op(20).Word(colour).String(name); }
    WordStream& End() { return Op(21); }

    // A closed box figure (clockwise on the screen) from its corners.
    WordStream& BoxFigure(int32_t l, int32_t t, int32_t r, int32_t b) {
        return MoveTo(l, t).LineTo({{r, t}, {r, b}, {l, b}}).ClosePath();
    }

    // The words lent as a stream. Copied into an exact-size block first so
    // that the sanitizers see any read past the end.
    AIWords Words() {
        fExact = std::make_unique<int32_t[]>(fWords.size());
        std::copy(fWords.begin(), fWords.end(), fExact.get());
        return AIWords{fExact.get(), static_cast<int32_t>(fWords.size())};
    }
    const std::vector<int32_t>& Raw() const { return fWords; }

    // A drawing of n named layers ("layer 0" on, LayerNameOf), each a 2 x 2
    // box filled in the colour, laid in rows of `columns` boxes from the
    // art box's corner (ManyLayersArtBox), ended.
    static std::string LayerNameOf(int32_t k) { return "layer " + std::to_string(k); }
    static UUBox LayerBoxOf(int32_t k, int32_t columns) {
        return UUBox(2 * (k % columns), 2 * (k / columns), 2 * (k % columns) + 2, 2 * (k / columns) + 2);
    }
    static UUBox ManyLayersArtBox(int32_t n, int32_t columns) {
        return UUBox(0, 0, 2 * columns, 2 * ((n + columns - 1) / columns));
    }
    WordStream& ManyLayers(int32_t n, int32_t columns, int32_t colour) {
        const UUBox art = ManyLayersArtBox(n, columns);
        ArtBox(art.fLeft, art.fTop, art.fRight, art.fBottom).FillColor(colour);
        for (int32_t k = 0; k < n; ++k) {
            const UUBox box = LayerBoxOf(k, columns);
            BeginLayer().LayerName(LayerNameOf(k)).BoxFigure(box.fLeft, box.fTop, box.fRight, box.fBottom).Fill();
            EndLayer();
        }
        return End();
    }

private:
    std::vector<int32_t> fWords;
    std::unique_ptr<int32_t[]> fExact;
};

} // namespace aitest
