/*
 * Turns a project document into indented text and can write it to a file for the scene on a stage.
 * ProjectDumpText walks items and panes in index order and hands each pane to an AssetDumper,
 * which appends to the same string, so an asset's lines follow its pane's line.
 * WriteStageProjectDump finds the document through the stage's current scene and reports whether
 * the file was written.
 */
#include "project/ProjectDump.h"

#include "engine/MMStage.h"
#include "foundation/UUMemory.h"
#include "framework/DesignSceneServices.h"
#include "project/Asset.h"
#include "project/AssetProcessor.h"
#include "project/ProjectDocument.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/TextAsset.h"

#include <cstdio>
#include <fstream>

namespace {

// Four int32 values of up to 11 characters, three commas and the terminator take at most 48 of the
// 64 bytes.
std::string BoxText(const UUBox& box) {
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", box.fLeft, box.fTop, box.fRight, box.fBottom);
    return text;
}

// Appends every asset's lines, back to front.
class AssetDumper : public AssetProcessor {
public:
    explicit AssetDumper(std::string& text) : fText(text) {}

    // Answers true even when an asset's text fails, because false would stop the walk and lose the
    // assets after it.
    bool Visit(Asset& asset) override {
        char line[256];
        std::snprintf(line, sizeof line, "   asset kind=%d class=%d layer=%d depth=%d location=%s rotation=%d flips=%d%d flags=%x\n",
                      asset.Kind(), asset.AssetClass(), asset.Layer(), asset.Depth(), BoxText(asset.OwnLocation()).c_str(),
                      asset.Rotation(), asset.HorizFlip() ? 1 : 0, asset.VertFlip() ? 1 : 0, asset.Flags().fBits);
        fText += line;
        FSGrowableMemory memory(256, 0);
        // The text dump is not tried once the style declarations fail; whatever reached the memory
        // by then is still shown.
        const bool written = asset.WriteStyleDeclarations(memory, "dump") && asset.WriteTextDump(memory, "dump");
        std::string own(reinterpret_cast<const char*>(memory.Data()), static_cast<size_t>(memory.Size()));
        // The leading line break puts the notice on a line of its own, even after a partly written
        // one.
        if (!written) own += "\n(the asset's text could not be written)";
        // One output line per line of the asset's text, indented as the
        // dump's, its line ends made plain.
        size_t start = 0;
        // For "a\r\n  b" (6 characters) the first part is "a\r", cut to "a"; start becomes 3 and
        // the next part is "  b", cut to "b"; start is then 7 and the loop ends.
        while (start <= own.size() && !own.empty()) {
            size_t end = own.find('\n', start);
            if (end == std::string::npos) end = own.size();
            std::string part = own.substr(start, end - start);
            if (!part.empty() && part.back() == '\r') part.pop_back();
            // For a part of nothing but spaces the search gives npos, so the whole part is erased
            // and no line is written.
            part.erase(0, part.find_first_not_of(' '));
            if (!part.empty()) fText += "    " + part + "\n";
            start = end + 1;
        }
        // A text's rich text: what the user typed (the ready-made lines may
        // still name the text of the pack's table it started from).
        if (const auto* text = dynamic_cast<const TextAsset*>(&asset); text && text->RichText()) {
            std::string rich;
            // Runs by length rather than to a terminator, so a NUL inside the text is left out
            // without ending it. Escaped line ends keep the rich text on one output line.
            for (int32_t i = 0; i < text->RichTextLength(); ++i) {
                const char c = text->RichText()[i];
                if (c == '\n') {
                    rich += "\\n";
                } else if (c == '\r') {
                    rich += "\\r";
                } else if (c != '\0') {
                    rich += c;
                }
            }
            fText += "    richText=" + rich + "\n";
        }
        return true;
    }

private:
    std::string& fText;
};

} // namespace

std::string ProjectDumpText(const ProjectDocument& document) {
    std::string text;
    char line[512];
    std::snprintf(line, sizeof line, "project category=%d project=%d paper=%d output=%d name=\"%s\" items=%d\n",
                  document.CategoryID(), document.ProjectID(), document.PaperID(), document.OutputKind(),
                  document.Name(), document.ItemCount());
    text += line;
    for (int32_t i = 0; i < document.ItemCount(); ++i) {
        const ProjectItem* item = document.Item(i);
        if (!item) continue;
        std::snprintf(line, sizeof line, " item %d panes=%d\n", i, item->PaneCount());
        text += line;
        for (int32_t j = 0; j < item->PaneCount(); ++j) {
            const ProjectPane* pane = item->Pane(j);
            if (!pane) continue;
            // The pair i.j is the pane's position in the walk; index is the number the pane itself
            // holds, so a mismatch shows in the dump.
            std::snprintf(line, sizeof line, "  pane %d.%d index=%d box=%s inner=%s assets=%d\n", i, j,
                          pane->PaneIndex(), BoxText(pane->Box()).c_str(), BoxText(pane->InnerBox()).c_str(),
                          pane->AssetCount());
            text += line;
            AssetDumper dumper(text);
            pane->VisitBackToFront(dumper);
        }
    }
    return text;
}

bool WriteStageProjectDump(MMStage* stage, const char* path) {
    // The cast gives null both for an absent scene and for one of another type; the file is then
    // not touched.
    auto* scene = stage ? dynamic_cast<DesignSceneServices*>(stage->CurrentScene()) : nullptr;
    if (!scene || !path) return false;
    const auto* document = dynamic_cast<const ProjectDocument*>(scene->CurrentProject());
    // Binary mode keeps line ends as a bare \n on each platform, so dumps compare byte for byte.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << (document ? ProjectDumpText(*document) : std::string("no project\n"));
    // Closing flushes the buffer, so the state tested next also covers a late write failure. A
    // file that never opened is already in the failed state.
    file.close();
    return static_cast<bool>(file);
}
