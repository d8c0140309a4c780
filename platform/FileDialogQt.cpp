/*
 * Answers a file or choice request either from the dialog script or with Qt widgets, then writes
 * one log line about the outcome. Both public entry points choose the route in the same order: the
 * script if active, shown widgets if there is a user interface, otherwise a cancel with a note.
 * The shown dialogs are built and run inside CallOnUiThread and hand their result back through
 * captured locals of the waiting caller. Request texts are in the system code page and are
 * converted where they enter Qt or the log.
 */
#include "platform/FileDialog.h"

#include "platform/CodePage.h"
#include "platform/DialogItemsQt.h"
#include "platform/DialogScript.h"
#include "platform/Gui.h"
#include "platform/TextCompare.h"
#include "platform/TextQt.h"
#include "platform/WidgetsQt.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <sys/stat.h>

namespace plat {
namespace {

// The result may be null when no window of the application is active; the dialog then simply has
// no parent.
QWidget* OwnerWidget(WindowHandle owner) {
    if (QWidget* widget = ws::TopLevelWidgetOf(owner)) return widget;
    return QApplication::activeWindow();
}

// Two filters give, for example, "Images (*.jpg;*.jpeg)|All (*)". The text stays in the system
// code page; the caller converts it for the log.
std::string FiltersForLog(const std::vector<FileFilter>& filters) {
    std::string text;
    for (const FileFilter& filter : filters) {
        if (!text.empty()) text += '|';
        text += filter.name + " (" + filter.patterns + ")";
    }
    return text;
}

// True when the path names an existing file marked read-only (no write
// permission bit), whoever asks.
bool IsReadOnlyFile(const std::string& path) {
    struct stat status {};
    // stat follows links, and a path that does not exist fails it, so a new name for saving never
    // counts as read-only. Directories and devices are ruled out by S_ISREG.
    return ::stat(ToUtf8(path).c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The path with the default extension added when its name has none.
std::string WithDefaultExtension(std::string path, const std::string& extension) {
    if (extension.empty()) return path;
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Only the part after the last '/' is searched for a dot. With "txt", "/a.b/name" has its name
    // at index 5, finds no dot from there and becomes "/a.b/name.txt", while "/a.b/x.y" stays as
    // it is. A path ending in '/' has no name and is left alone.
    if (nameStart < path.size() && path.find('.', nameStart) == std::string::npos) path += "." + extension;
    return path;
}

// Puts the script's answer through the request's checks in turn and writes chosenPath only once
// they have all passed. A plain "cancel" leaves note empty, so a note in the log marks a cancel
// that the script did not ask for.
bool ScriptedFileDialog(const FileDialogRequest& request, std::string& chosenPath, std::string& note) {
    std::string value;
    switch (TakeDialogAnswer("filedialog", value)) {
    case ScriptResult::kExhausted: note = "script: no line left"; return false;
    case ScriptResult::kMismatch: note = "script: next line is " + QuoteForDialogLog(value); return false;
    case ScriptResult::kAnswered: break;
    }
    if (EqualsIgnoringAsciiCase(value, "cancel")) return false;
    if (value.empty()) {
        note = "script: no path";
        return false;
    }
    const std::string path = WithDefaultExtension(FromUtf8(value), request.defaultExtension);
    if (request.refuseReadOnly && IsReadOnlyFile(path)) {
        note = "script: " + QuoteForDialogLog(ToUtf8(path)) + " is read-only";
        return false;
    }
    if (request.preview) {
        PreviewPicture picture;
        // Only the yes or no of the preview counts here; the picture is dropped.
        if (!request.preview(path, picture)) {
            note = "script: " + QuoteForDialogLog(ToUtf8(path)) + " shows no picture";
            return false;
        }
    }
    chosenPath = path;
    return true;
}

// The widget file dialog with a preview pane beside the files: what the
// user selects is handed to the request's preview, which answers the picture
// shown; OK is refused while nothing is shown.
class PreviewFileDialog : public QFileDialog {
public:
    PreviewFileDialog(QWidget* owner, const FileDialogRequest& request) : QFileDialog(owner), fRequest(request) {
        // This has to come before layout() is used below: the pane is added to the grid of Qt's
        // own widget dialog, which a native dialog would not offer.
        setOption(QFileDialog::DontUseNativeDialog, true);
        if (!fRequest.preview) return;
        fPane = new QLabel(this);
        fPane->setFixedSize(fRequest.previewWidth, fRequest.previewHeight);
        fPane->setAlignment(Qt::AlignCenter);
        fPane->setStyleSheet(QStringLiteral("background: black"));
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            // The column index columnCount() is one past the last column in use, so the pane lands
            // to the right of everything and spans all rows.
            grid->addWidget(fPane, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);
        }
        connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { Select(path); });
    }

    void accept() override {
        if (fRequest.preview) {
            const QStringList files = selectedFiles();
            // A typed name may not have raised currentChanged, so the selection is previewed here
            // too. If it is the path already shown, Select returns at once and the earlier result
            // decides.
            if (!files.isEmpty()) Select(files.front());
            if (!fShowing) return; // nothing to take: the dialog stays
        }
        QFileDialog::accept();
    }

private:
    void Select(const QString& path) {
        // fHasLast tells "nothing selected yet" from a last path that was empty, so the first
        // selection reaches the preview whatever it is.
        if (fHasLast && path.compare(fLast, Qt::CaseInsensitive) == 0) return;
        fHasLast = true;
        fLast = path;
        PreviewPicture picture;
        // The signs are tested before the casts, since a negative size would turn into a huge
        // unsigned one. The pixel count protects the QImage below, which reads width x height
        // values: 100 x 50 needs at least 5000.
        fShowing = fRequest.preview(FromQt(path), picture) && picture.width > 0 && picture.height > 0 &&
                   picture.pixels.size() >= static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
        if (!fShowing) {
            fPane->clear();
            return;
        }
        // This QImage does not copy the pixels but points into picture, so it must not outlive
        // this call; the pixmap made from the scaled image does not depend on them. A row is width
        // * 4 bytes, one 32-bit value per pixel.
        const QImage image(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                           picture.width * 4, QImage::Format_RGB32);
        // A 400 x 100 picture in a 200 x 200 pane is scaled to 200 x 50, and the label's alignment
        // centres it.
        fPane->setPixmap(QPixmap::fromImage(image.scaled(fPane->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }

    // Held by reference, so the request must outlive the dialog. It does, because the caller waits
    // until the dialog has finished.
    const FileDialogRequest& fRequest;
    QLabel* fPane = nullptr;
    QString fLast;
    bool fHasLast = false;
    bool fShowing = false;
};

// Runs the dialog again after each refused file, using the same dialog object so that the user
// goes on from where he was. chosenPath is written only for an accepted file.
bool ShownFileDialog(const FileDialogRequest& request, std::string& chosenPath) {
    bool chosen = false;
    CallOnUiThread([&] {
        PreviewFileDialog dialog(OwnerWidget(request.owner), request);
        if (!request.title.empty()) dialog.setWindowTitle(ToQt(request.title));
        // The widget dialog of Qt, not the desktop's: it can be placed, and it
        // behaves the same with or without a desktop.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        dialog.setAcceptMode(request.kind == FileDialogKind::kSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // AnyFile also takes a name that does not exist, in an open dialog too; a preview needs a
        // file that is there.
        dialog.setFileMode(request.preview ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        QStringList filters;
        for (const FileFilter& filter : request.filters) {
            // Qt expects the patterns in brackets, separated by spaces: "*.jpg;*.jpeg" under the
            // name "JPEG" becomes "JPEG (*.jpg *.jpeg)". Empty parts, as after a trailing ';', are
            // dropped.
            filters << ToQt(filter.name) + " (" + ToQt(filter.patterns).split(';', Qt::SkipEmptyParts).join(' ') + ")";
        }
        if (!filters.isEmpty()) dialog.setNameFilters(filters);
        if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(ToQt(request.defaultExtension));
        if (!request.initialDirectory.empty()) dialog.setDirectory(ToQt(request.initialDirectory));
        if (!request.initialName.empty()) dialog.selectFile(ToQt(request.initialName));
        if (request.centreOnScreen) {
            // The size must be settled first, as the centring below uses it: 600 x 400 on a 1920 x
            // 1080 screen goes to 660, 340.
            dialog.adjustSize();
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->geometry();
                dialog.move(area.width() / 2 - dialog.width() / 2, area.height() / 2 - dialog.height() / 2);
            }
        }
        while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            const std::string path = FromQt(dialog.selectedFiles().front());
            if (request.refuseReadOnly && IsReadOnlyFile(path)) {
                QMessageBox::warning(&dialog, dialog.windowTitle(),
                                     ToQt(path) + QStringLiteral("\nThis file is read-only. Choose another name."));
                continue;
            }
            chosenPath = path;
            chosen = true;
            break;
        }
    });
    return chosen;
}

// Returns an index into request.items, or -1 with a note unless the script itself said cancel.
int32_t ScriptedChoice(const ChoiceDialogRequest& request, std::string& note) {
    std::string value;
    switch (TakeDialogAnswer("choice", value)) {
    case ScriptResult::kExhausted: note = "script: no line left"; return -1;
    case ScriptResult::kMismatch: note = "script: next line is " + QuoteForDialogLog(value); return -1;
    case ScriptResult::kAnswered: break;
    }
    if (EqualsIgnoringAsciiCase(value, "cancel")) return -1;
    const int32_t count = static_cast<int32_t>(request.items.size());
    if (EqualsIgnoringAsciiCase(value, "ok")) {
        if (request.selected >= 0 && request.selected < count) return request.selected;
        note = "script: nothing selected";
        return -1;
    }
    constexpr std::string_view kSelect = "select ";
    // The strict size test demands at least one character after the blank, so a bare "select"
    // falls through to "not offered". For "select  Blue" the rest is " Blue", and the loop below
    // strips it to "Blue".
    if (value.size() > kSelect.size() && EqualsIgnoringAsciiCase(std::string_view(value).substr(0, kSelect.size()), kSelect)) {
        std::string_view wanted = std::string_view(value).substr(kSelect.size());
        while (!wanted.empty() && (wanted.front() == ' ' || wanted.front() == '\t')) wanted.remove_prefix(1);
        // The items are in the system code page, so the answer is converted before comparing; the
        // note below uses the UTF-8 form.
        const std::string text = FromUtf8(wanted);
        for (int32_t i = 0; i < count; ++i) {
            if (EqualsIgnoringAsciiCase(request.items[static_cast<size_t>(i)], text)) return i;
        }
        note = "script: no entry " + QuoteForDialogLog(std::string(wanted));
        return -1;
    }
    note = "script: answer " + QuoteForDialogLog(value) + " not offered";
    return -1;
}

// QRect takes a corner and a size, not two corners. The default OK box 187, 7, 237, 21 is 50 units
// wide and 14 high before conversion.
QRect PixelRect(const Box& units) {
    const Box box = dlg::PixelBox(units, Point{0, 0});
    return QRect(box.left, box.top, box.Width(), box.Height());
}

// The result comes from the confirm step alone, which OK and a double click share; any other way
// out gives -1.
int32_t ShownChoice(const ChoiceDialogRequest& request) {
    int32_t chosen = -1;
    CallOnUiThread([&] {
        QDialog dialog(OwnerWidget(request.owner), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                       Qt::WindowCloseButtonHint);
        dialog.setWindowTitle(ToQt(request.caption));
        dialog.setFixedSize(PixelRect(request.box).size());
        // The list and the buttons are children of the dialog, which deletes them when it goes out
        // of scope.
        auto* list = new QListWidget(&dialog);
        list->setGeometry(PixelRect(request.listBox));
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        for (const std::string& item : request.items) list->addItem(ToQt(item));
        // Must follow the filling of the list, since a row can only be selected once it exists.
        if (request.selected >= 0 && request.selected < list->count()) list->setCurrentRow(request.selected);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setGeometry(PixelRect(request.okBox));
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
        cancel->setGeometry(PixelRect(request.cancelBox));
        // OK without a selection leaves the dialog open.
        auto confirm = [&] {
            // Both tests are needed: a list can have a current row while no entry is selected.
            if (list->currentRow() < 0 || list->selectedItems().isEmpty()) return;
            chosen = list->currentRow();
            dialog.accept();
        };
        QObject::connect(ok, &QPushButton::clicked, &dialog, confirm);
        QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&](QListWidgetItem* item) {
            // Makes the clicked entry current first, because confirm reads the row from the list.
            list->setCurrentItem(item);
            confirm();
        });
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        if (dialog.exec() != QDialog::Accepted) chosen = -1;
    });
    return chosen;
}

std::string ItemsForLog(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += '|';
        text += item;
    }
    return text;
}

} // namespace

// chosenPath is emptied at the start, so it holds no older path after a cancel. The script is
// asked before HasGui, so scripted runs need no user interface.
bool RunFileDialog(const FileDialogRequest& request, std::string& chosenPath) {
    chosenPath.clear();
    bool chosen = false;
    std::string note;
    if (DialogScriptActive()) {
        chosen = ScriptedFileDialog(request, chosenPath, note);
    } else if (HasGui()) {
        chosen = ShownFileDialog(request, chosenPath);
    } else {
        note = "no user interface";
    }
    std::string line = std::string("filedialog kind=") + (request.kind == FileDialogKind::kSave ? "save" : "open") +
                       " folder=" + QuoteForDialogLog(ToUtf8(request.initialDirectory)) +
                       " name=" + QuoteForDialogLog(ToUtf8(request.initialName)) +
                       " filters=" + QuoteForDialogLog(ToUtf8(FiltersForLog(request.filters))) + " -> " +
                       (chosen ? QuoteForDialogLog(ToUtf8(chosenPath)) : std::string("cancel"));
    if (!note.empty()) line += " (" + note + ")";
    LogDialog(line);
    return chosen;
}

int32_t RunChoiceDialog(const ChoiceDialogRequest& request) {
    int32_t chosen = -1;
    std::string note;
    if (DialogScriptActive()) {
        chosen = ScriptedChoice(request, note);
    } else if (HasGui()) {
        chosen = ShownChoice(request);
    } else {
        note = "no user interface";
    }
    // The sign is tested before the cast, because -1 as size_t would be a huge index. Without a
    // valid preselection the log shows an empty text.
    const bool preselected = request.selected >= 0 && static_cast<size_t>(request.selected) < request.items.size();
    std::string line = "choice caption=" + QuoteForDialogLog(ToUtf8(request.caption)) +
                       " items=" + QuoteForDialogLog(ToUtf8(ItemsForLog(request.items))) + " selected=" +
                       QuoteForDialogLog(preselected ? ToUtf8(request.items[static_cast<size_t>(request.selected)]) : "") +
                       " -> " +
                       (chosen >= 0 ? QuoteForDialogLog(ToUtf8(request.items[static_cast<size_t>(chosen)]))
                                    : std::string("cancel"));
    if (!note.empty()) line += " (" + note + ")";
    LogDialog(line);
    return chosen;
}

} // namespace plat
