#include "foundation/TwainChooseDevice.h"

#include "platform/FileDialog.h"
#include "platform/TextCompare.h"

#include <cstring>
#include <string>

namespace {

// The list box's search for a whole entry: the same text without regard to
// letter case.
bool SameEntry(std::string a, std::string b) {
    plat::LowerText(a.data(), a.size());
    plat::LowerText(b.data(), b.size());
    return a == b;
}

} // namespace

bool TwainChooseDevice(TwainSourceList& session, plat::WindowHandle owner) {
    plat::ChoiceDialogRequest request;
    request.owner = owner;
    request.caption = kTwainChooseDeviceCaption;
    // 244 x 98 units: the list box (not sorted) at the left, OK and Cancel at
    // the right.
    request.box = plat::Box{0, 0, 244, 98};
    request.listBox = plat::Box{7, 7, 7 + 164, 7 + 84};
    request.okBox = plat::Box{187, 7, 187 + 50, 7 + 14};
    request.cancelBox = plat::Box{187, 24, 187 + 50, 24 + 14};
    const std::string current = session.SourceName() ? session.SourceName() : "";
    const UUList<TW_IDENTITY>& sources = session.Sources();
    for (auto it = sources.Begin(); it != sources.End(); ++it) {
        const TW_IDENTITY& identity = *it.Value();
        // The name field is read up to its end even without a terminating NUL.
        const std::string name(identity.productName, ::strnlen(identity.productName, sizeof identity.productName));
        if (request.selected < 0 && SameEntry(name, current)) {
            request.selected = static_cast<int32_t>(request.items.size());
        }
        request.items.push_back(name);
    }
    const int32_t chosen = plat::RunChoiceDialog(request);
    if (chosen < 0) return false;
    session.SelectSourceByIndex(chosen);
    return true;
}
