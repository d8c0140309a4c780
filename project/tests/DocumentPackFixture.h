#pragma once
// A hand-made content pack for the document's tests, written byte by byte
// from the record layouts (catalogtest's Record):
//   project types 21 (cards, several items), 31 (labels printed as one item
//   once per face layout) and 32 (labels, one item per face layout);
//   paper 0 "card": 100 dpi, one 400 x 500 cell, one face layout of four
//   placements (front (200,0)-(400,250) fit 1, back (0,0)-(200,250) fit 2,
//   inside left (0,250)-(200,500) turned 180 fit 0, inside right
//   (200,250)-(400,500) turned 180 fit 1), inner boxes 10 in;
//   paper 5 "labels": 100 dpi, one 300 x 600 cell, six face layouts of one
//   placement (0, 100k)-(300, 100k + 100) each;
//   paper 6 "two-up": 100 dpi, two 200 x 250 cells across with a gap of
//   50, one face layout of two placements, one per cell ((0,0)-(200,250)
//   fit 2, (250,0)-(450,250) fit 1);
//   classes 10 (red) and 11 (blue), clip art, and 30, a photo in a shape;
//   ready-mades: 0 "card" for 21 (one restriction table for every pane:
//   10 limit 1, 11 layer 2, 30 limit 1;
//   one item table whose pane 0 holds a red square designed at 100 dpi in
//   (0,0)-(200,250), the other panes an empty asset table), 1 for 21
//   without restriction rows, 2 for 21 whose item table has no rows, 3
//   "label" for 31 and 32 (no dpi row: designed at 1000 dpi in
//   (0,0)-(3000,1000), a red asset at (0,0)-(1000,500)).
// Pack file number 70, name "Doc pack" (text 1).

#include "project/ContentCatalog.h"
#include "project/PaperDefinition.h"
#include "project/tests/CatalogFixture.h"
#include "project/tests/PaintedAsset.h"

#include <string>
#include <vector>

namespace documenttest {

using catalogtest::Record;

constexpr uint16_t kPackNumber = 70;

// One row of a restriction table.
inline std::vector<uint16_t> RestrictionRow(int32_t key, int32_t limit, int32_t layer, int32_t flags) {
    const auto lo = [](int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu); };
    const auto hi = [](int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16); };
    return {lo(key), hi(key), lo(limit), hi(limit), lo(layer), hi(layer), lo(flags), hi(flags)};
}

// The eight rows of one clip-art asset in a ready-made's asset table.
inline void AddArt(Record& table, int32_t key, int16_t l, int16_t t, int16_t r, int16_t b, int32_t flags) {
    table.Long(0, key);
    table.Units({1, static_cast<uint16_t>(l), static_cast<uint16_t>(t), static_cast<uint16_t>(r),
                 static_cast<uint16_t>(b)});
    table.Long(2, 0).Long(3, flags).Short(4, 0).Short(5, 0).Short(6, 0).Long(7, 0);
}

inline Record Box(Record record, int16_t tag, int16_t l, int16_t t, int16_t r, int16_t b) {
    return record.Units({static_cast<uint16_t>(tag), static_cast<uint16_t>(l), static_cast<uint16_t>(t),
                         static_cast<uint16_t>(r), static_cast<uint16_t>(b)});
}

class DocumentPackTest : public catalogtest::CatalogTest {
protected:
    static constexpr int32_t kResizable = static_cast<int32_t>(AssetFlags::kResizable);

    // Writes the pack with the card paper's print fit mode; answers the
    // catalog.
    const ContentCatalog& LoadPack(int32_t printFitMode = 0) {
        std::vector<Record> entries(1); // the index comes last into entry 0
        const auto add = [&entries](const Record& record) {
            entries.push_back(record);
            return static_cast<int32_t>(entries.size() - 1);
        };
        Record index;

        // Papers and their face layouts.
        Record cardLayout(40);
        cardLayout.Units(catalogtest::PlacementRow(200, 0, 400, 250, -1, 0, 1, 10, 10, -10, -10, 0, 3, 100, -1, -1));
        cardLayout.Units(catalogtest::PlacementRow(0, 0, 200, 250, -1, 0, 2, 10, 10, -10, -10, 0, 3, 100, -1, -1));
        cardLayout.Units(catalogtest::PlacementRow(0, 250, 200, 500, -1, 180, 0, 10, 10, -10, -10, 0, 3, 100, -1, -1));
        cardLayout.Units(catalogtest::PlacementRow(200, 250, 400, 500, -1, 180, 1, 10, 10, -10, -10, 0, 3, 100, -1, -1));
        const int32_t cardLayoutEntry = add(cardLayout);
        index.Ref(3, add(Record().Long(1, 0).Short(5, 100).Point(6, 400, 500).Long(7, 1).Long(12, printFitMode)
                             .Long(3, 0).Long(4, 21).Ref(13, cardLayoutEntry)));
        Record labels;
        labels.Long(1, 5).Short(5, 100).Point(6, 300, 600).Long(3, 0).Long(4, 31).Long(3, 0).Long(4, 32);
        for (int16_t k = 0; k < 6; ++k) {
            Record layout(40);
            layout.Units(catalogtest::PlacementRow(0, static_cast<int16_t>(100 * k), 300,
                                                   static_cast<int16_t>(100 * k + 100), -1, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   100, -1, -1));
            labels.Ref(13, add(layout));
        }
        index.Ref(3, add(labels));
        Record twoUpLayout(40);
        twoUpLayout.Units(catalogtest::PlacementRow(0, 0, 200, 250, -1, 0, 2, 0, 0, 0, 0, 0, 3, 100, -1, -1));
        twoUpLayout.Units(catalogtest::PlacementRow(250, 0, 450, 250, -1, 0, 1, 0, 0, 0, 0, 0, 3, 100, -1, -1));
        const int32_t twoUpEntry = add(twoUpLayout);
        index.Ref(3, add(Record().Long(1, 6).Short(5, 100).Point(6, 200, 250).Point(9, 2, 1).Point(10, 50, 0)
                             .Long(3, 0).Long(4, 21).Ref(13, twoUpEntry)));

        // Project types.
        index.Ref(4, add(Record().Long(0, 1).Long(1, 21).Long(2, 2).Long(3, 3).Long(6, 1)));
        index.Ref(4, add(Record().Long(0, 1).Long(1, 31).Long(5, 1).Long(6, 1).Long(7, 5)));
        index.Ref(4, add(Record().Long(0, 1).Long(1, 32).Long(5, 0).Long(6, 1).Long(7, 5)));

        // Classes.
        index.Ref(5, add(Record().Long(0, kAssetKindClipArt).Long(1, 10)));
        index.Ref(5, add(Record().Long(0, kAssetKindClipArt).Long(1, 11)));
        index.Ref(5, add(Record().Long(0, kAssetKindCookie).Long(1, 30)));

        // Ready-mades and their tables.
        Record restrictions(16);
        restrictions.Units(RestrictionRow(10, 1, 0, 6)).Units(RestrictionRow(11, 0, 2, 38));
        restrictions.Units(RestrictionRow(30, 1, 0, 6));
        const int32_t restrictionEntry = add(restrictions);
        Record art;
        AddArt(art, 10, 0, 0, 100, 125, kResizable);
        const int32_t artEntry = add(art);
        const int32_t emptyEntry = add(Record());
        Record cardItem(4);
        cardItem.Units({static_cast<uint16_t>(artEntry + 1)}).Units({static_cast<uint16_t>(emptyEntry + 1)});
        const int32_t cardItemEntry = add(cardItem);
        Record card = Box(Record().Long(3, 21).Ref(4, restrictionEntry), 5, 0, 0, 200, 250);
        index.Ref(6, add(card.Ref(6, cardItemEntry).Short(7, 100)));
        index.Ref(6, add(Box(Record().Long(3, 21), 5, 0, 0, 200, 250).Ref(6, cardItemEntry)));
        const int32_t noRowsEntry = add(Record(4));
        index.Ref(6, add(Record().Long(3, 21).Ref(4, restrictionEntry).Ref(6, noRowsEntry)));
        Record labelArt;
        AddArt(labelArt, 10, 0, 0, 1000, 500, kResizable);
        const int32_t labelArtEntry = add(labelArt);
        Record labelItem(4);
        labelItem.Units({static_cast<uint16_t>(labelArtEntry + 1)});
        const int32_t labelItemEntry = add(labelItem);
        index.Ref(6, add(Box(Record().Long(3, 31).Long(3, 32).Ref(4, restrictionEntry), 5, 0, 0, 3000, 1000)
                             .Ref(6, labelItemEntry)));

        index.Long(1, 1);
        index.Ref(0, add(Record().Text(0, "Doc")));
        entries[0] = index;
        catalogtest::WritePack(Data("Doc.mms"), kPackNumber, entries);
        catalogtest::WriteTexts(Data("Doc.txt"), {{1, "Doc pack"}, {2, "Card"}, {3, "crd"}});
        fCatalog = std::make_unique<ContentCatalog>(catalogtest::Dir(Data()));
        return *fCatalog;
    }

    const ReadyMadeShortFormInfo* ReadyMade(int32_t i) const { return fCatalog->ReadyMadeAt(i); }

    paintedtest::ScopedPaintedKinds fKinds{kAssetKindClipArt};
};

} // namespace documenttest
