#pragma once
// The sample disc's edition Zibs script file (Zibs/Sample.mms of the disc
// built beside the test programs) opened with its project kinds and a list
// for its layout records, for tests that make projects of the disc's kinds.
// A suite makes one in SetUpTestSuite and deletes it when it ends.

#include "platform/Folders.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/pages/LayoutRecord.h"

#include <memory>
#include <string>

namespace zibs::test {

class SampleDisc {
public:
    SampleDisc() {
        OpenLoader();
        fKindsLoaded = fLoader != nullptr && fLayouts.Load(kLayoutListLeaf);
    }

    // Closes the script file (a test may open another under its number)
    // and opens it again; the kinds read stay.
    void CloseLoader() { fLoader.reset(); }
    void OpenLoader() {
        const std::string disc = plat::ProgramFolder() + "../disc/";
        fLoader = ScriptLoader::Open(UUDirectory((disc + "Zibs/").c_str()), "Sample.mms");
    }

    // Null when the disc is not built (the target disc-zibs-II).
    ScriptLoader* Loader() const { return fLoader.get(); }
    bool KindsLoaded() const { return fKindsLoaded; }
    LayoutList& Layouts() { return fLayouts; }
    LayoutRecordList& Records() { return fRecords; }

private:
    // The loader outlives the kinds and records read through it.
    std::unique_ptr<ScriptLoader> fLoader;
    LayoutList fLayouts;
    LayoutRecordList fRecords;
    bool fKindsLoaded = false;
};

} // namespace zibs::test
