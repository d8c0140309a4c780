#include "project/AIParser.h"

#include "engine/MMBlobFile.h"
#include "foundation/ALMemory.h"
#include "foundation/UUText.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The operand words that follow each opcode before any count is known:
// -1 for the opcodes whose operands hold a count (line, curve, strings).
constexpr int32_t kFixedOperands[] = {
    0,  // 0 BeginLayer
    -1, // 1 LayerName
    0,  // 2 EndLayer
    4,  // 3 ArtBox
    1,  // 4 StrokeColor
    1,  // 5 FillColor
    2,  // 6 MoveTo
    -1, // 7 LineTo
    -1, // 8 CurveTo
    0,  // 9 Stroke
    0,  // 10 Fill
    0,  // 11 FillAndStroke
    0,  // 12 EndPath
    0,  // 13 ClosePath
    1,  // 14 LineJoin
    1,  // 15 LineCap
    1,  // 16 LineWidth
    0,  // 17 Reserved
    0,  // 18 Save
    0,  // 19 Restore
    -1, // 20 ColorLayer
    0,  // 21 End
};

MMRGB ColourOfWord(int32_t word) {
    const auto bits = static_cast<uint32_t>(word);
    return MMRGB::MMRGBFromValues(static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                  static_cast<uint8_t>(bits >> 16));
}

// Reads the string whose count word is at `at` (within `end`): its first
// 255 characters into text, `next` behind its last word. False when the
// count is negative or the characters reach past the end.
bool ReadString(const int32_t* words, int32_t at, int32_t end, char (&text)[AIParser::kMaxStringLength + 1],
                int32_t& next) {
    if (at >= end) return false;
    const int32_t n = words[at];
    if (n < 0 || n > end - at - 1) return false;
    const int32_t kept = std::min(n, AIParser::kMaxStringLength);
    for (int32_t i = 0; i < kept; ++i) text[i] = static_cast<char>(words[at + 1 + i] & 0xFF);
    text[kept] = '\0';
    next = at + 1 + n;
    return true;
}

// Reads the count word at `at` of a point list: the count and `next` behind
// the points. False for a negative count, more than the scratch array
// holds, or points past the end.
bool ReadPointCount(const int32_t* words, int32_t at, int32_t end, int32_t& count, int32_t& next) {
    if (at >= end) return false;
    count = words[at];
    if (count < 0 || count > AIParser::kMaxPathPoints) return false;
    if (int64_t{count} * 2 > int64_t{end} - at - 1) return false;
    next = at + 1 + 2 * count;
    return true;
}

} // namespace

// --- AIBlob -------------------------------------------------------------------------------------

AIBlob::AIBlob(int32_t blobID) : fBlobID(-1) {
    if (blobID != -1) Load(blobID);
}

AIBlob::~AIBlob() = default;

bool AIBlob::Load(int32_t id) {
    if (id == fBlobID && IsLoaded()) return true;
    Unload();
    const MMBlobHandle handle(id);
    if (!handle.IsSet()) return false;
    const int32_t size = handle.Size();
    if (size <= 0) return false;
    const int32_t wordCount = size / 4;
    // At least one word is allocated so that an entry of fewer than four
    // bytes still loads (as a stream that does not parse).
    std::unique_ptr<int32_t[]> words(new (std::nothrow) int32_t[std::max(wordCount, 1)]());
    if (!words) return false;
    if (wordCount > 0 && !handle.Read(words.get(), 0, wordCount * 4)) return false;
    if (handle.IsSwapped()) ALSwapLongs(words.get(), static_cast<size_t>(wordCount));
    fWords = std::move(words);
    fWordCount = wordCount;
    fBlobID = id;
    return true;
}

void AIBlob::Unload() {
    fWords.reset();
    fWordCount = 0;
}

// --- AIParser -----------------------------------------------------------------------------------

AIParser::~AIParser() = default;

bool AIParser::Parse() {
    if (fWords.fWords == nullptr || fWords.fCount <= 0) return false;
    int32_t at = 0;
    for (;;) {
        int32_t next = at;
        const int32_t result = Step(at, next);
        if (result <= 0) return result == 0;
        at = next;
    }
}

int32_t AIParser::Step(int32_t at, int32_t& next) {
    const int32_t* w = fWords.fWords;
    const int32_t end = fWords.fCount;
    if (at >= end) return -1; // ended before opcode 21
    const int32_t opcode = w[at];
    if (opcode < 0 || opcode > kEnd) return -1;
    const int32_t operands = kFixedOperands[opcode];
    const int32_t first = at + 1;
    if (operands > end - first) return -1;
    next = first + std::max(operands, 0);

    char text[kMaxStringLength + 1];
    bool goOn = true;
    switch (opcode) {
    case kBeginLayer: goOn = BeginLayer(); break;
    case kLayerName:
        if (!ReadString(w, first, end, text, next)) return -1;
        goOn = LayerName(text);
        break;
    case kEndLayer:
        EndPath();
        goOn = EndLayer();
        break;
    case kArtBox: goOn = ArtBox(UUBox(w[first], w[first + 1], w[first + 2], w[first + 3])); break;
    case kStrokeColor: goOn = StrokeColor(ColourOfWord(w[first])); break;
    case kFillColor: goOn = FillColor(ColourOfWord(w[first])); break;
    case kMoveTo: goOn = MoveTo(UUPoint(w[first], w[first + 1])); break;
    case kLineTo:
    case kCurveTo: {
        int32_t count = 0;
        if (!ReadPointCount(w, first, end, count, next)) return -1;
        const AIPoints points(w + first + 1, count);
        goOn = opcode == kLineTo ? LineTo(points) : CurveTo(points);
        break;
    }
    case kStroke: goOn = Stroke(); break;
    case kFill: goOn = Fill(); break;
    case kFillAndStroke: goOn = FillAndStroke(); break;
    case kEndPath: goOn = EndPath(); break;
    case kClosePath: goOn = ClosePath(); break;
    case kLineJoin: goOn = LineJoin(w[first]); break;
    case kLineCap: goOn = LineCap(w[first]); break;
    case kLineWidth: goOn = LineWidth(w[first]); break;
    case kReserved: goOn = Reserved(); break;
    case kSave: goOn = Save(); break;
    case kRestore: goOn = Restore(); break;
    case kColorLayer: {
        if (first >= end) return -1;
        const MMRGB colour = ColourOfWord(w[first]);
        if (!ReadString(w, first + 1, end, text, next)) return -1;
        goOn = ColorLayer(colour, text);
        break;
    }
    case kEnd: End(); return 0;
    }
    return goOn ? 1 : -1;
}

// --- AIInfo -----------------------------------------------------------------------------------------

void AIInfo::ColorLayer::SetColorOrDefault(const MMColor& color) {
    fCurrentColor = color.IsSet() ? color : fDefaultColor;
}

// The layer that answers for each name. Names with the same bytes find
// their layer in a hash table; the distinct names are sorted once in the
// locale's order, which gathers the names the locale holds equal, so that
// all of them answer with the first such layer of the drawing, and a name
// that no layer spells byte for byte is found by a binary search. Building
// compares O(n log n) names once; each lookup after that compares none or
// O(log n).
class AIInfo::LayerIndex {
public:
    explicit LayerIndex(const UUList<LayerInfo>& layers) {
        // The first layer of each distinct spelling, in drawing order.
        std::vector<Entry> distinct;
        for (auto it = layers.Begin(); it != layers.End(); ++it) {
            LayerInfo* layer = it.Value();
            const std::string_view name(layer->fName);
            if (fBySpelling.emplace(name, layer).second) distinct.push_back(Entry{name, layer});
        }
        // Stable: of names the locale holds equal, the one met first in the
        // drawing leads its run.
        std::stable_sort(distinct.begin(), distinct.end(),
                         [](const Entry& a, const Entry& b) { return Compare(a.fName, b.fName) < 0; });
        for (const Entry& entry : distinct) {
            if (fSorted.empty() || Compare(fSorted.back().fName, entry.fName) != 0) fSorted.push_back(entry);
            else fBySpelling[entry.fName] = fSorted.back().fLayer;
        }
    }

    LayerInfo* Find(const char* name) const {
        const std::string_view wanted(name);
        // Names are at most 255 characters; longer ones never equal a layer's.
        if (wanted.size() > AIParser::kMaxStringLength) return nullptr;
        const auto spelled = fBySpelling.find(wanted);
        if (spelled != fBySpelling.end()) return spelled->second;
        const auto at = std::lower_bound(fSorted.begin(), fSorted.end(), wanted, [](const Entry& entry, std::string_view n) {
            return Compare(entry.fName, n) < 0;
        });
        return at != fSorted.end() && Compare(at->fName, wanted) == 0 ? at->fLayer : nullptr;
    }

private:
    struct Entry {
        std::string_view fName; // the layer's own name field
        LayerInfo* fLayer;
    };

    static int32_t Compare(std::string_view a, std::string_view b) {
        return UUCompareStringsCounted(a.data(), static_cast<uint16_t>(a.size()), b.data(),
                                       static_cast<uint16_t>(b.size()));
    }

    // Each spelling met: the layer that answers for it.
    std::unordered_map<std::string_view, LayerInfo*> fBySpelling;
    // One entry per run of names the locale holds equal, in its order.
    std::vector<Entry> fSorted;
};

AIInfo::AIInfo() = default;

AIInfo::~AIInfo() = default;

AIInfo::LayerInfo* AIInfo::FindLayer(const char* name) const {
    if (name == nullptr) return nullptr;
    if (!fLayerIndex) fLayerIndex = std::make_unique<LayerIndex>(fLayers);
    return fLayerIndex->Find(name);
}

bool AIInfo::IsLayerEnabled(const char* name) const {
    const LayerInfo* layer = FindLayer(name);
    return layer != nullptr && layer->fEnabled != 0;
}

UUBox AIInfo::LayerBounds(const char* name) const {
    const LayerInfo* layer = FindLayer(name);
    return layer != nullptr ? layer->fBounds : UUBox(0, 0, 0, 0);
}

void AIInfo::SetLayerEnabled(const char* name, bool enabled) {
    if (LayerInfo* layer = FindLayer(name)) layer->fEnabled = enabled ? 1 : 0;
}

void AIInfo::DisableAllLayers() {
    for (auto it = fLayers.Begin(); it != fLayers.End(); ++it) it.Value()->fEnabled = 0;
}

void AIInfo::AddLayer(const char* name, bool enabled, const UUBox& bounds) {
    LayerInfo layer;
    if (name != nullptr) {
        const size_t length = std::min(std::strlen(name), sizeof layer.fName - 1);
        std::memcpy(layer.fName, name, length);
    }
    layer.fEnabled = enabled ? 1 : 0;
    layer.fBounds = bounds;
    fLayers.PushBack(layer);
    fLayerIndex.reset();
}

void AIInfo::AddColorLayer(int32_t regionNumber, const MMColor& defaultColor, const MMColor& currentColor,
                           const MMColor& artColor) {
    const ColorLayer layer(regionNumber, defaultColor, currentColor, artColor);
    if (!layer.IsValid()) return;
    fColorLayers.InsertAt(fColorLayers.Count(), layer);
}

void AIInfo::BumpLayerCounters() {
    if (fColorLayers.Count() == 0 || fColorLayers.ItemAt(0)->fRegionNumber != 0) return;
    for (int32_t i = 0; i < fColorLayers.Count(); ++i) {
        int32_t& region = fColorLayers.ItemAt(i)->fRegionNumber;
        if (region < 2147483647) ++region;
    }
}

MMColor AIInfo::FindLayerColor(const MMColor& color) const {
    for (int32_t i = 0; i < fColorLayers.Count(); ++i) {
        const ColorLayer& layer = *fColorLayers.ItemAt(i);
        if (layer.fArtColor.IsSet() && layer.fArtColor == color) return layer.CurrentColor();
    }
    return MMColor();
}

void AIInfo::SetPlacement(const UUBox* boxes, int32_t count, int32_t layerNumber) {
    fPlacementBoxes = boxes;
    fPlacementCount = boxes != nullptr ? std::max(count, 0) : 0;
    fPlacementLayer = layerNumber;
}

// --- Colour-layer names ---------------------------------------------------------------------------

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A decimal number as scanf's %d reads it (blanks, a sign, digits) from
// *text; the value is held within the int32 range. False when no digit
// follows.
bool ReadDecimal(const char*& text, int32_t& value) {
    const char* p = text;
    while (IsBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t number = 0;
    while (*p >= '0' && *p <= '9') {
        number = std::min<int64_t>(number * 10 + (*p++ - '0'), int64_t{1} << 32);
    }
    if (negative) number = -number;
    value = static_cast<int32_t>(std::clamp<int64_t>(number, -2147483647 - 1, 2147483647));
    text = p;
    return true;
}

} // namespace

AIColorLayerName ReadColorLayerName(const char* name) {
    AIColorLayerName result;
    if (name == nullptr || *name == '\0' || *name == '-') return result; // no name part
    const char* p = name;
    int64_t region = -1;
    for (; *p != '\0' && *p != '-'; ++p) {
        if (*p < '0' || *p > '9') continue;
        region = std::min<int64_t>((region < 0 ? 0 : region * 10) + (*p - '0'), 2147483647);
    }
    result.fRegionNumber = static_cast<int32_t>(region);
    result.fFieldsRead = 1;
    if (*p != '-') return result;
    ++p;
    while (IsBlank(*p)) ++p;
    int32_t values[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        if (i > 0 && *p++ != '.') return result;
        if (!ReadDecimal(p, values[i])) return result;
        result.fFieldsRead = 2 + i;
    }
    result.fRed = values[0];
    result.fGreen = values[1];
    result.fBlue = values[2];
    return result;
}

// --- AIInfoGrabber ------------------------------------------------------------------------------------

AIInfoGrabber::AIInfoGrabber(const AIWords& words, AIInfo& info, bool withLayerBounds)
    : AIParser(words), fInfo(info), fWithLayerBounds(withLayerBounds) {}

bool AIInfoGrabber::BeginLayer() {
    fAccumulator = UUBox(2147483647, 2147483647, -2147483647, -2147483647);
    return true;
}

bool AIInfoGrabber::LayerName(const char* name) {
    std::strncpy(fLayerName, name, sizeof fLayerName - 1);
    fLayerName[sizeof fLayerName - 1] = '\0';
    return true;
}

bool AIInfoGrabber::EndLayer() {
    fInfo.AddLayer(fLayerName, true, fWithLayerBounds ? fAccumulator : UUBox(0, 0, 0, 0));
    return true;
}

bool AIInfoGrabber::ArtBox(const UUBox& box) {
    fInfo.SetBounds(box);
    return true;
}

void AIInfoGrabber::Widen(const UUPoint& point) {
    fAccumulator.fLeft = std::min(fAccumulator.fLeft, point.fX);
    fAccumulator.fRight = std::max(fAccumulator.fRight, point.fX);
    fAccumulator.fTop = std::min(fAccumulator.fTop, point.fY);
    fAccumulator.fBottom = std::max(fAccumulator.fBottom, point.fY);
}

bool AIInfoGrabber::MoveTo(const UUPoint& point) {
    if (fWithLayerBounds) Widen(point);
    return true;
}

bool AIInfoGrabber::LineTo(const AIPoints& points) {
    if (fWithLayerBounds)
        for (int32_t i = 0; i < points.Count(); ++i) Widen(points.At(i));
    return true;
}

bool AIInfoGrabber::CurveTo(const AIPoints& points) { return LineTo(points); }

bool AIInfoGrabber::ColorLayer(const MMRGB& color, const char* name) {
    const AIColorLayerName read = ReadColorLayerName(name);
    if (read.fFieldsRead == 0) return true;
    const MMColor art = MMColor::MMColorFromRGB(color.fRed, color.fGreen, color.fBlue);
    if (read.fFieldsRead == 4) {
        const MMColor defaultColor =
            MMColor::MMColorFromRGB(static_cast<uint8_t>(read.fRed), static_cast<uint8_t>(read.fGreen),
                                    static_cast<uint8_t>(read.fBlue));
        fInfo.AddColorLayer(read.fRegionNumber, defaultColor, art, art);
    } else {
        fInfo.AddColorLayer(read.fRegionNumber, art, MMColor(), MMColor());
    }
    return true;
}

std::unique_ptr<AIInfo> GrabAIInfo(const AIWords& words, bool withLayerBounds) {
    std::unique_ptr<AIInfo> info(new (std::nothrow) AIInfo());
    if (!info) return nullptr;
    AIInfoGrabber grabber(words, *info, withLayerBounds);
    if (!grabber.Parse()) return nullptr;
    return info;
}
