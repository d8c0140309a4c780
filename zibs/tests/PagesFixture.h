#pragma once
// The project and page tests' script file (file number 0, so that the
// 16-bit layout identifiers of the faces name its records) and a project
// reading its kinds from it.
//
// Kinds (page box, units per inch 1000):
//    0 greeting card: front (side 0, layouts A, B, C; second list S; face
//      value -1) and inside (side 1, layout B, face value A)
//    1 two-sided card (second-side flag): two faces, sides 0 and 1; the
//      first has ready-made photos, text and kept clip art
//    3 sticker sheet: one face with four item positions
//    4 page pairs: two faces, layouts A; clip art of table 1401 with the
//      second and first page's companions
//    6, 7 calendars: one face, ready-made content (dated from today)
//   16 banner: one face, ready-made slot-4 clip art, print mode 2
//   18 envelope: one face 9500 x 4125
//   20 one face with a landscape and a portrait layout; ready-made slot 2
//      selects its second list
// Every record places every slot; the records differ by a shift of their
// boxes, so a box tells which layout was applied.

#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/tests/ScriptFileFixture.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zibs::test {

class PagesFixture : public ScriptFileFixture {
protected:
    // Clip-art leaves as content names them (never drawn here).
    static constexpr ScriptedLeafID kArt1 = MakeLeafID(5, 1);
    static constexpr ScriptedLeafID kArt2 = MakeLeafID(5, 2);
    static constexpr ScriptedLeafID kArt3 = MakeLeafID(5, 3);
    static constexpr ScriptedLeafID kBackgroundArt = MakeLeafID(5, 10);
    static constexpr ScriptedLeafID kSecondPageArt = MakeLeafID(5, 11);
    static constexpr ScriptedLeafID kFirstPageArt = MakeLeafID(5, 12);
    static constexpr ScriptedLeafID kUnlistedArt = MakeLeafID(5, 99);
    // The slots in the order every record places them (the last on top).
    static constexpr int32_t kSlotOrder[12] = {10, 7, 0, 1, 2, 12, 4, 6, 8, 9, 3, 11};
    static constexpr int32_t kFaceWidth = 5000;
    static constexpr int32_t kFaceHeight = 7000;

    void SetUp() override {
        ScriptFileFixture::SetUp();
        fFileNumber = 0;
        RegisterAssetPacketMakers();
        fEntries.assign(Pane::kClipArtLayoutTable + 1, Entry());
        Build();
        Write(fEntries);
        ASSERT_TRUE(fLayouts.Load(fList));
        fProject = std::make_unique<Project>(fLayouts, fRecords);
        WritePicture("beach.bmp");
        WritePicture("other.bmp");
    }
    void TearDown() override {
        fProject.reset();
        for (int32_t code : {kPaneCode, kAIAssetCode, kTXTAssetCode, kCalAssetCode, kPhotoAssetCode,
                             kCalTextAssetCode}) {
            BasePacket::RegisterMaker(code, nullptr);
        }
        SetPhotoFolders("", "");
        SetAssetTabSwitcher(nullptr);
        SetDesignTextProxy(nullptr);
        ScriptFileFixture::TearDown();
    }

    uint16_t Add(const Entry& entry) {
        fEntries[fNext] = entry;
        return fNext++;
    }
    // A record placing every slot, its boxes shifted by shift.
    uint16_t Record(int32_t width, int32_t height, int32_t shift, int16_t rotation = 0) {
        Entry e;
        e.Long(0, 0).Box(1, 0, 0, width, height).Row(3, {rotation}).Box(4, -50, -50, width + 50, height + 50);
        e.Long(2, kArt3).Box(5, 10, 10, 20, 20).Long(7, kArt2).Box(8, 30, 30, 40, 40);
        for (int32_t slot : kSlotOrder) {
            const Box box = SlotBox(slot, shift);
            e.Long(9, slot).Box(10, box.fLeft, box.fTop, box.fRight, box.fBottom);
        }
        return Add(e);
    }
    // Where a record of the shift puts the slot.
    static Box SlotBox(int32_t slot, int32_t shift) {
        const int32_t at = 100 * slot + shift;
        return Box(at, at, at + 1000 + 10 * slot, at + 800 + 10 * slot);
    }
    uint16_t Words(std::initializer_list<int32_t> ids) {
        Entry e(2);
        for (int32_t id : ids) e.Raw({static_cast<uint16_t>(id)});
        return Add(e);
    }
    // A list of layouts as table 1401 and 1399 name them.
    uint16_t List(std::initializer_list<int32_t> ids) {
        Entry e;
        for (int32_t id : ids) e.Long(1, id);
        return Add(e);
    }
    uint16_t TextLeaf(const std::string& text) {
        Entry e(4);
        const int32_t offset = e.Text(text);
        e.Raw({static_cast<uint16_t>(offset), 0});
        return Add(e);
    }

    struct Face {
        int32_t faceValue = -1;
        int32_t width = kFaceWidth;
        int32_t height = kFaceHeight;
        int16_t side = 0;
        uint16_t words = 0;
        uint16_t secondWords = 0;
        std::vector<std::pair<int32_t, int32_t>> items{{2500, 3500}};
        uint16_t content = 0;
    };
    uint16_t Part(const Face& f) {
        Entry e;
        e.Long(0, f.faceValue).Row(1, {f.width, f.height}).Row(3, {f.side});
        if (f.words != 0) e.Row(2, {f.words});
        if (f.secondWords != 0) e.Row(5, {f.secondWords});
        for (const auto& item : f.items) e.Row(8, {item.first, item.second});
        if (f.content != 0) e.Row(6, {f.content});
        return Add(e);
    }
    uint16_t Screen(int32_t kind, int32_t printMode, const Box& page, int32_t orientation, int16_t flag,
                    std::initializer_list<uint16_t> parts) {
        Entry e;
        e.Long(0, kind).Row(1, {1000}).Long(2, printMode).Box(5, page.fLeft, page.fTop, page.fRight, page.fBottom);
        e.Long(3, 1).Long(4, orientation).Row(8, {flag});
        for (uint16_t part : parts) e.Row(9, {part});
        return Add(e);
    }

    void Build() {
        // Layout records.
        fA = Record(kFaceWidth, kFaceHeight, 0);
        fB = Record(kFaceWidth, kFaceHeight, 7);
        fC = Record(kFaceWidth, kFaceHeight, 13);
        fS = Record(kFaceWidth, kFaceHeight, 21);
        fArtLayout1 = Record(kFaceWidth, kFaceHeight, 31);
        fArtLayout2 = Record(kFaceWidth, kFaceHeight, 37);
        fSecondPageLayout = Record(kFaceWidth, kFaceHeight, 41);
        fFirstPageLayout = Record(kFaceWidth, kFaceHeight, 43);
        fBeachLayout = Record(kFaceWidth, kFaceHeight, 47);
        fOtherPhotoLayout = Record(kFaceWidth, kFaceHeight, 53);
        fLandscape = Record(7000, 5000, 59);
        fPortrait = Record(kFaceWidth, kFaceHeight, 61);
        fLandscape2 = Record(8000, 4000, 67);
        fBannerLayout = Record(20000, 5000, 71);
        fEnvelopeLayout = Record(9500, 4125, 73, 90);

        const uint16_t abc = Words({fA, fB, fC});

        // Texts: the words, and a style (face, 36 points, bold, underline,
        // justification 2).
        fTextLeaf = TextLeaf("Happy Birthday");
        Entry style;
        style.Row(0, {TextLeaf("Times")}).Row(1, {36}).Row(2, {1}).Row(3, {0}).Row(4, {1}).Row(5, {2});
        fStyleLeaf = Add(style);
        Entry card;
        card.Long(8, card.Text("beach.bmp")).Long(7, card.Text("other.bmp"));
        card.Row(5, {fTextLeaf}).Row(6, {fStyleLeaf}).Long(4, kArt2);
        // Two rows of a tag: not ready-made content.
        card.Long(1, kArt1).Long(1, kArt2);
        const uint16_t cardContent = Add(card);
        const uint16_t justA = Words({fA});

        // Ready-made content.
        Entry calendar;
        calendar.Long(1, kArt1);
        const uint16_t calendarContent = Add(calendar);
        Entry banner;
        banner.Long(0, kArt1);
        const uint16_t bannerContent = Add(banner);
        Entry oriented;
        oriented.Long(3, kArt2);
        const uint16_t orientedContent = Add(oriented);

        const Box letterLandscape = Project::kLetterLandscape;
        std::vector<uint16_t> screens;
        {
            Face front;
            front.words = abc;
            front.secondWords = Words({fS});
            Face inside;
            inside.faceValue = fA;
            inside.side = 1;
            inside.words = Words({fB});
            inside.items = {{2500, 3500}, {7500, 3500}};
            screens.push_back(Screen(0, 0, letterLandscape, 2, 0, {Part(front), Part(inside)}));
        }
        {
            Face one;
            one.faceValue = fA;
            one.words = justA;
            Face two = one;
            two.side = 1;
            one.content = cardContent;
            screens.push_back(Screen(1, 0, letterLandscape, 2, 1, {Part(one), Part(two)}));
        }
        {
            Face sheet;
            sheet.words = justA;
            sheet.items = {{1000, 1000}, {3000, 1000}, {1000, 3000}, {3000, 3000}};
            screens.push_back(Screen(3, 1, Project::kLetterPortrait, 1, 0, {Part(sheet)}));
        }
        {
            Face left;
            left.faceValue = fA;
            left.words = justA;
            Face right = left;
            right.side = 0;
            screens.push_back(Screen(4, 0, letterLandscape, 2, 0, {Part(left), Part(right)}));
        }
        for (int32_t kind : {6, 7}) {
            Face month;
            month.words = justA;
            month.content = calendarContent;
            screens.push_back(Screen(kind, 0, Project::kLetterPortrait, 1, 0, {Part(month)}));
        }
        {
            Face banner16;
            banner16.width = 20000;
            banner16.height = 5000;
            banner16.words = Words({fBannerLayout});
            banner16.content = bannerContent;
            banner16.items = {{10000, 2500}};
            screens.push_back(Screen(16, 2, Box(0, 0, 20000, 5000), 2, 0, {Part(banner16)}));
        }
        {
            Face envelope;
            envelope.width = 9500;
            envelope.height = 4125;
            envelope.words = Words({fEnvelopeLayout});
            envelope.items = {{4750, 2062}};
            screens.push_back(Screen(18, 0, Project::kEnvelope, 2, 0, {Part(envelope)}));
        }
        {
            Face face20;
            face20.words = Words({fPortrait});
            face20.secondWords = Words({fLandscape, fLandscape2});
            face20.content = orientedContent;
            screens.push_back(Screen(20, 0, Project::kLetterPortrait, 1, 0, {Part(face20)}));
        }
        Entry list;
        for (uint16_t s : screens) list.Row(0, {s});
        fList = Add(list);

        // Table 1401: kind n's clip-art table at the n-th tag-0 row.
        Entry cardArt;
        cardArt.Long(1, kBackgroundArt).Row(7, {List({fArtLayout1, fArtLayout2})});
        const uint16_t cardTable = Add(cardArt);
        Entry pairArt;
        pairArt.Long(1, kBackgroundArt).Row(7, {List({fArtLayout1})});
        pairArt.Long(4, kSecondPageArt).Row(8, {List({fSecondPageLayout})});
        pairArt.Long(6, kFirstPageArt).Row(9, {List({fFirstPageLayout})});
        const uint16_t pairTable = Add(pairArt);
        Entry kinds;
        for (int32_t kind = 0; kind <= 26; ++kind) {
            kinds.Row(0, {kind == 0 ? cardTable : (kind == 4 ? pairTable : 0)});
        }
        fEntries[Pane::kClipArtLayoutTable] = kinds;

        // Table 1399: photo names and their lists, one more for any other.
        Entry photos;
        photos.Row(10, {TextLeaf("beach.bmp")}).Row(7, {List({fBeachLayout, fA})});
        photos.Row(7, {List({fOtherPhotoLayout})});
        const uint16_t photoTable = Add(photos);
        Entry photoTables;
        photoTables.Row(0, {photoTable});
        fEntries[Pane::kPhotoLayoutTable] = photoTables;
    }

    // A 4 x 2 24-bit picture file in the test's folder.
    void WritePicture(const std::string& name) {
        std::vector<uint8_t> b{'B', 'M'};
        const auto put = [&b](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        put(54 + 24, 4);
        put(0, 4);
        put(54, 4);
        for (uint32_t v : {40u, 4u, 2u}) put(v, 4);
        put(1, 2);
        put(24, 2);
        for (int i = 0; i < 6; ++i) put(0, 4);
        for (int i = 0; i < 8; ++i) put(0x2080FF, 3);
        std::FILE* file = std::fopen((fFolder + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(b.data(), 1, b.size(), file);
        std::fclose(file);
    }

    // The slot's box of an asset on the page (its centre and size).
    static Box BoxOf(const Pane& pane, int32_t slot) {
        const Asset* asset = pane.FindAssetOfKind(slot, true);
        return asset != nullptr ? asset->Asset::Box() : Box(0, 0, 0, 0);
    }

    std::vector<Entry> fEntries;
    uint16_t fNext = 1;
    uint16_t fList = 0;
    uint16_t fTextLeaf = 0;
    uint16_t fStyleLeaf = 0;
    int32_t fA = 0, fB = 0, fC = 0, fS = 0;
    int32_t fArtLayout1 = 0, fArtLayout2 = 0, fSecondPageLayout = 0, fFirstPageLayout = 0;
    int32_t fBeachLayout = 0, fOtherPhotoLayout = 0;
    int32_t fLandscape = 0, fPortrait = 0, fLandscape2 = 0, fBannerLayout = 0, fEnvelopeLayout = 0;
    LayoutList fLayouts;
    LayoutRecordList fRecords;
    std::unique_ptr<Project> fProject;
};

} // namespace zibs::test
