#pragma once
// The real zip library and self-extractor builder behind EmailPacker's
// interfaces, over the platform's zip archives and self-extracting programs
// (platform/ZipWriter.h, platform/SelfExtract.h).
//
// The zip library: function kAddFiles makes the archive anew from the
// request's file list (paths one a line; each member is named by its file
// name alone), deflated at the request's level (10 counts as 9, 0 stores);
// kTest reads the archive back and checks every member. Failures are
// reported through the request's callback (type 12 for the missing-file
// text, then type 11 with the kind: 1 memory, 10 a listed file missing,
// 11 the archive could not be written, 18 the archive did not test good,
// 2 a function or request it does not know) and answered with that kind.
//
// The builder accepts exactly the settings EmailPacker makes, in its order:
// the numbers kDefaults 0, kZipArchive 1, kStartAfterUnpacking 1,
// kAskForFolder 0, kRemoveAfterwards 1 (the only form the starter has);
// the archive and output paths; the program to start ("path;0", which must
// be the first member); members "1;path" in slot order, "1;" ending the
// list. Make adds the members the archive lacks, then writes the starter,
// the archive and its trailer as one program with run permission, in one
// step (the old file stays whole when anything fails).
//
// Threads: the caller's; the objects hold no state between calls.

#include "zibs/mail/EmailPacker.h"

namespace zibs {

class PlatformZipLibrary : public ZipLibrary {
public:
    int32_t Zip(ZipRequest& request) override;
};

class PlatformSelfExtractorBuilder : public SelfExtractorBuilder {
public:
    int32_t Begin(SelfExtractorContext& context) override;
    int32_t SetNumber(SelfExtractorContext& context, int32_t setting, int32_t value) override;
    int32_t SetText(SelfExtractorContext& context, int32_t setting, const std::string& text) override;
    int32_t Make(SelfExtractorContext& context, int32_t flags) override;
};

} // namespace zibs
