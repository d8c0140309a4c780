// The developer's swap of numbered default texts on a pane (Ctrl+T in the
// design scene for a developer): a text typed as a number becomes the pack's
// default text of that number.

#include "framework/TSMRichTextProxyMolecule.h"
#include "project/AssetProcessor.h"
#include "project/ContentCatalog.h"
#include "project/ProjectDocument.h"
#include "project/ProjectPane.h"
#include "project/TextAsset.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Collects the pane's text assets, so that the swap changes no list it walks.
class TextCollector : public AssetProcessor {
public:
    bool Visit(Asset& asset) override {
        if (auto* text = dynamic_cast<TextAsset*>(&asset)) fTexts.push_back(text);
        return true;
    }
    std::vector<TextAsset*> fTexts;
};

} // namespace

void ProjectPane::SwapDefaultTexts() {
    const ContentCatalog* catalog = Document() ? Document()->Catalog() : nullptr;
    const ContentPack* pack = catalog ? catalog->FindPack(kDefaultTextPack) : nullptr;
    SwapDefaultTexts([pack](int32_t number) -> const char* { return pack ? pack->Text(number) : nullptr; });
}

void ProjectPane::SwapDefaultTexts(const std::function<const char*(int32_t number)>& texts) {
    TSMRichTextProxyMolecule* proxy = TextAsset::DesignSceneProxy();
    if (!proxy || !texts) return;
    TextCollector collector;
    (void)VisitBackToFront(collector);
    for (TextAsset* asset : collector.fTexts) {
        asset->LoadIntoEditor(proxy);
        char typed[64] = {};
        proxy->GetText(typed, static_cast<int32_t>(sizeof typed));
        const int32_t number = std::atoi(typed);
        if (number <= 0) continue;
        const char* text = texts(number);
        if (text == nullptr || text[0] == '\0') continue;
        proxy->SetText(text, static_cast<int32_t>(std::strlen(text)));
        asset->SaveFromEditor(proxy);
        asset->SetTextNumber(number);
        asset->Invalidate();
    }
}
