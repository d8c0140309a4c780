// The content catalog's side of the assets' class lookup.

#include "project/Asset.h"
#include "project/AssetClassInfo.h"
#include "project/ContentCatalog.h"

bool CatalogAssetClasses::FindClass(int32_t classKey, AssetClassFacts& facts) const {
    const AssetClassInfoBase* info = fCatalog.FindAssetClass(classKey);
    // Returning here leaves facts untouched, so after a false result the caller still holds
    // whatever values it put there itself.
    if (info == nullptr) return false;
    facts.fKind = info->Kind();
    facts.fLocationMode = info->LocationMode();
    facts.fPackNumber = info->PackNumber();
    return true;
}

std::unique_ptr<Asset> Asset::BuildAssetsFromRows(ProjectPane& pane, const MMScriptTable& rows, int32_t* rowCursor,
                                                  const ContentCatalog& catalog,
                                                  const std::function<const char*(int32_t)>& texts) {
    // The adapter is a local that ends with this call, so the overload that receives it must not
    // keep a reference to it afterwards.
    const CatalogAssetClasses classes(catalog);
    return BuildAssetsFromRows(pane, rows, rowCursor, classes, texts);
}
