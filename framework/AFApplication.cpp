#include "framework/AFApplication.h"

#include "engine/WinMMX.h"
#include "foundation/AFErrorState.h"
#include "foundation/ALAllocator.h"
#include "foundation/UUStrings.h"
#include "foundation/AFCursorSet.h"
#include "foundation/AFPulseTask.h"
#include "framework/AFWindow.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <string>
#include <vector>

namespace {

std::atomic<AFApplication*> gApplication{nullptr};

// The command line kept by AFSetCommandLine; written once at start-up, before
// other threads run.
std::string& TheCommandLine() {
    static std::string sCommandLine;
    return sCommandLine;
}

// The default allocators that the application fills and empties.
std::atomic<ALAllocator*>* const kDefaultAllocators[] = {&UUListNodeAllocator, &UUGrowableArrayAllocator,
                                                         &UUNodePoolAllocator};

// Caption of AFMessageBox: text 1 of the edition text table.
constexpr uint32_t kMessageBoxCaptionNumber = 1;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

// --- Application object --------------------------------------------------------

AFApplication::AFApplication(ALAllocator* allocator) : fAllocator(allocator) {
    WinDetectCPUFeatures();
    gApplication.store(this, std::memory_order_release);
    fActiveWindow.store(nullptr, std::memory_order_release);
    fOwnerFlag = true;
    for (std::atomic<ALAllocator*>* slot : kDefaultAllocators) {
        ALAllocator* empty = nullptr;
        slot->compare_exchange_strong(empty, allocator);
    }
    fPulseTaskManager.Set(new (allocator, 0) AFPulseTaskManager());
    // Nothing here corresponds to the system's critical-error dialogs: a
    // missing disc or drive already answers with an error result.
    fUiThreadId = plat::CurrentThreadId();
    // Other threads may post to the UI thread (Quit) before its loop runs.
    plat::EnsureMessageQueue();
}

AFApplication::~AFApplication() {
    fPulseTaskManager.Reset();
    for (std::atomic<ALAllocator*>* slot : kDefaultAllocators) {
        ALAllocator* mine = fAllocator;
        slot->compare_exchange_strong(mine, nullptr);
    }
    AFApplication* self = this;
    gApplication.compare_exchange_strong(self, nullptr);
    fCursorSet.Reset();
}

AFApplication* AFApplication::TheApplication() {
    return gApplication.load(std::memory_order_acquire);
}

bool AFApplication::Run() {
    for (;;) {
        if (fPulseTaskManager.IsSet()) {
            fPulseTaskManager->Start();
        }
        bool ok = Init();
        if (ok) {
            if (!ParseCommandLine()) {
                ok = CreateMainWindow();
            }
            if (ok) {
                MessageLoop();
            }
        }
        DestroyThreadWindows();
        Exit();
        // A program that cannot start must not end without a word: when the
        // failing step recorded nothing, a failure without error is shown.
        if (!ok) {
            AFErrorState::RecordFailureWithoutError();
        }
        if (fPulseTaskManager.IsSet()) {
            fPulseTaskManager->Stop();
        }
        if (AFErrorState::IsErrorPending() && ShowError()) {
            continue;
        }
        break;
    }
    return AFErrorState::NoErrorPending();
}

bool AFApplication::ShowError() {
    UUFixedString caption;
    UUGetStringWithDefault(kAFErrorCaptionNumber, caption, kAFErrorCaptionDefault);
    // MessageText and SystemText share one buffer: the first is copied
    // before the second is asked for.
    std::string body = AFErrorState::MessageText();
    if (AFErrorState::SystemErrorNumber() != 0) {
        body += "\n\n";
        body += AFErrorState::SystemText();
    }
    // The platform has no box without an icon; the information icon is its
    // plainest.
    plat::ShowMessageBox(plat::kNoWindow, body, caption.Text(), plat::MessageBoxButtons::kOk,
                         plat::MessageBoxIcon::kInformation);
    return false;
}

void AFApplication::Quit() {
    plat::PostToThread(fUiThreadId, plat::kMsgQuit, 0, 0);
}

bool AFApplication::Init() {
    fCursorSet.Set(new (fAllocator, 0) AFCursorSet());
    if (!fCursorSet.IsSet() || !fCursorSet->Load()) {
        return AFErrorState::RecordFailureWithoutError();
    }
    return true;
}

void AFApplication::Exit() {
    fCursorSet.Reset();
}

bool AFApplication::CreateMainWindow() {
    return true;
}

bool AFApplication::OpenDocument(const UUDirectory&, const char*) {
    return true;
}

void AFApplication::DestroyThreadWindows() {
    // Deleting a window may take others with it, so each handle of the list
    // is looked up again when its turn comes.
    for (plat::WindowHandle window : plat::ThreadWindows(fUiThreadId)) {
        delete AFWindow::FromHandle(window);
    }
}

bool AFApplication::TranslateAccelerator(const plat::Message&) {
    AFWindow* active = ActiveWindow();
    if (active == nullptr || active->Accelerators() == 0) {
        return false;
    }
    // FIXME: the platform has no accelerator tables, so no window holds one
    // and this point is never reached; the translation comes with them.
    return false;
}

void AFApplication::MessageLoop() {
    plat::Message message;
    for (;;) {
        if (AFErrorState::IsErrorPending()) {
            plat::PostQuit(0);
        }
        if (!plat::PeekNextMessage(message, {}, plat::PeekAction::kRemove)) {
            plat::WaitForMessage();
            continue;
        }
        if (message.message == plat::kMsgQuit) {
            return;
        }
        if (TranslateAccelerator(message)) {
            continue;
        }
        plat::TranslateKeyMessage(message);
        plat::DispatchToWindow(message);
    }
}

bool AFApplication::ParseCommandLine() {
    UUPathName current;
    UUGetCurrentDirectory(current);
    const UUDirectory base(current.Text());

    std::vector<char> token(kUUPathCapacity);
    const uint32_t size = static_cast<uint32_t>(token.size());
    const char* position = AFNextCommandLineToken(AFCommandLine(), token.data(), size);
    bool opened = false;
    while (position != nullptr) {
        position = AFNextCommandLineToken(position, token.data(), size);
        if (position == nullptr) {
            break;
        }
        // Native paths: a path that does not start at the root or with a
        // dot is taken relative to the current directory, as the shell means
        // it.
        std::string path = token.data();
        if (path.empty()) {
            continue;
        }
        if (path[0] != kUUPathSeparator && path[0] != '.') {
            path = "./" + path;
        }
        UUDirectory directory;
        UUPathName name;
        if (UUResolvePath(path.c_str(), base, directory, name) && OpenDocument(directory, name.Text())) {
            opened = true;
        }
    }
    return opened;
}

AFWindow* AFApplication::MainWindow() const {
    return fOwnerFlag ? ActiveWindow() : nullptr;
}

AFWindow* AFApplication::FirstThreadWindow() const {
    for (plat::WindowHandle window : plat::ThreadWindows(fUiThreadId)) {
        if (AFWindow* object = AFWindow::FromHandle(window)) {
            return object;
        }
    }
    return nullptr;
}

// --- Message box -----------------------------------------------------------------

AFMessageBox::AFMessageBox(const char* text, int32_t buttons, int32_t icon)
    : fText(text), fIcon(icon), fButtons(buttons) {}

AFMessageBox::AFMessageBox(uint32_t textNumber, int32_t buttons, int32_t icon)
    : fText(nullptr), fIcon(icon), fButtons(buttons) {
    UUGetStringWithDefault(textNumber, fString, "");
    fText = fString.Text();
}

int32_t AFMessageBox::Show() {
    plat::WindowHandle owner = fOwner;
    if (owner == plat::kNoWindow) {
        AFApplication* application = AFApplication::TheApplication();
        AFWindow* main = application ? application->MainWindow() : nullptr;
        owner = main ? main->Handle() : plat::kNoWindow;
    }
    UUFixedString caption;
    UUGetStringWithDefault(kMessageBoxCaptionNumber, caption, "");

    plat::MessageBoxButtons buttons = plat::MessageBoxButtons::kOk;
    plat::MessageBoxAnswer dismissed = plat::MessageBoxAnswer::kOk;
    switch (fButtons) {
    case kButtonsOkCancel:
        buttons = plat::MessageBoxButtons::kOkCancel;
        dismissed = plat::MessageBoxAnswer::kCancel;
        break;
    case kButtonsRetryCancel:
        buttons = plat::MessageBoxButtons::kRetryCancel;
        dismissed = plat::MessageBoxAnswer::kCancel;
        break;
    case kButtonsYesNo:
        buttons = plat::MessageBoxButtons::kYesNo;
        dismissed = plat::MessageBoxAnswer::kNo;
        break;
    case kButtonsYesNoCancel:
        buttons = plat::MessageBoxButtons::kYesNoCancel;
        dismissed = plat::MessageBoxAnswer::kCancel;
        break;
    default:
        break;
    }
    const plat::MessageBoxIcon icon = fIcon == kIconInformation ? plat::MessageBoxIcon::kInformation
                                      : fIcon == kIconQuestion  ? plat::MessageBoxIcon::kQuestion
                                                                : plat::MessageBoxIcon::kStop;

    plat::MessageBoxAnswer answer = plat::ShowMessageBox(owner, fText ? fText : "", caption.Text(), buttons, icon);
    // A box that could not be shown must not pass for OK or Yes (a question
    // whether to save would then be answered yes): it counts as dismissed.
    if (answer == plat::MessageBoxAnswer::kFailed) {
        answer = dismissed;
    }
    switch (answer) {
    case plat::MessageBoxAnswer::kCancel:
        return kAnswerCancel;
    case plat::MessageBoxAnswer::kRetry:
        return kAnswerRetry;
    case plat::MessageBoxAnswer::kNo:
        return kAnswerNo;
    default:
        return kAnswerOkOrYes;
    }
}

// --- Command line ------------------------------------------------------------

const char* AFNextCommandLineToken(const char* text, char* buffer, uint32_t size) {
    if (buffer != nullptr && size > 0) {
        buffer[0] = '\0';
    }
    // With room for no byte besides the terminator a token could never be
    // read, and a caller going on from the answer would not move on.
    if (text == nullptr || buffer == nullptr || size < 2) {
        return nullptr;
    }
    while (IsBlank(*text)) {
        ++text;
    }
    if (*text == '\0') {
        return nullptr;
    }
    uint32_t copied = 0;
    if (*text == '"') {
        ++text;
        while (*text != '\0' && *text != '"' && copied < size - 1) {
            buffer[copied++] = *text++;
        }
        buffer[copied] = '\0';
        return *text == '"' ? text + 1 : text;
    }
    while (*text != '\0' && !IsBlank(*text) && copied < size - 1) {
        buffer[copied++] = *text++;
    }
    buffer[copied] = '\0';
    return text;
}

void AFSetCommandLine(int argc, const char* const* argv) {
    std::string& line = TheCommandLine();
    line.clear();
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        const std::string argument = plat::FromUtf8(argv[i]);
        if (!line.empty()) {
            line += ' ';
        }
        if (argument.empty() || argument.find_first_of(" \t") != std::string::npos) {
            line += '"' + argument + '"';
        } else {
            line += argument;
        }
    }
}

const char* AFCommandLine() {
    return TheCommandLine().c_str();
}
