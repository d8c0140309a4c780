// The file and choice dialogs as Qt shows them (offscreen), driven the way a
// person would from inside their own loops, and their log lines.

#include "platform/FileDialog.h"

#include "platform/DialogScript.h"
#include "platform/tests/GuiTestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace plat;

// Runs `step` once the next modal dialog's loop runs, with that dialog.
void WhenModal(std::function<void(QWidget*)> step) {
    // The timer fires only when an event loop runs, so WhenModal has to be called before the
    // blocking Run call it answers. The dialog is looked up at that moment, and `step` gets null
    // when none is modal.
    QTimer::singleShot(0, [step = std::move(step)] { step(QApplication::activeModalWidget()); });
}

// Compares the whole label, a mnemonic ampersand included, and returns null when no button fits.
QPushButton* ButtonOf(QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// Gives each test its own folder, which also holds the dialog log, so the line counts and indices
// below start from zero. TearDown takes the log variable away and restarts the script before it
// deletes the folder.
class FileDialog : public testsupport::GuardedTest {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/pc-filedialogqt-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        fFolder = pattern;
        unsetenv("PC_DIALOG_SCRIPT");
        setenv("PC_DIALOG_LOG", (fFolder + "/log").c_str(), 1);
        RestartDialogScript();
    }
    void TearDown() override {
        unsetenv("PC_DIALOG_LOG");
        RestartDialogScript();
        // With an error code, remove_all reports a failed deletion there instead of throwing out
        // of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(fFolder, ignored);
    }
    // Reads the file afresh on each call, one element per line; a log that was never written gives
    // an empty vector.
    std::vector<std::string> Log() const {
        std::ifstream in(fFolder + "/log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string fFolder;
};

TEST_F(FileDialog, TheChoiceDialogConfirmsOnlyASelectedEntry) {
    ChoiceDialogRequest request;
    request.caption = "Choose Twain Device";
    request.items = {"Flatbed", "Camera"};
    request.selected = 1;
    // An ASSERT inside the step leaves only the lambda, so this flag is what proves that the step
    // reached its end.
    bool checked = false;
    WhenModal([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose Twain Device"));
        // With 4 horizontal and 8 vertical units to a base character of 6 by 13 pixels, 244 * 6 /
        // 4 = 366 and 98 * 13 / 8 = 159.25, cut to 159.
        EXPECT_EQ(dialog->size(), QSize(366, 159)) << "244 x 98 dialog units";
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_EQ(list->geometry(), QRect(10, 11, 246, 136));
        // OK without a selection leaves the dialog open.
        list->clearSelection();
        // clearSelection drops the highlight but keeps the current row, so that is reset as well.
        list->setCurrentRow(-1);
        ButtonOf(dialog, QStringLiteral("OK"))->click();
        EXPECT_TRUE(dialog->isVisible());
        list->setCurrentRow(0);
        ButtonOf(dialog, QStringLiteral("OK"))->click();
        checked = true;
    });
    EXPECT_EQ(RunChoiceDialog(request), 0);
    EXPECT_TRUE(checked);

    WhenModal([](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>();
        // Emits the list's signal directly, so no mouse position has to be worked out.
        emit list->itemDoubleClicked(list->item(1));
    });
    EXPECT_EQ(RunChoiceDialog(request), 1) << "a double click confirms";
    WhenModal([](QWidget* dialog) { ButtonOf(dialog, QStringLiteral("Cancel"))->click(); });
    EXPECT_EQ(RunChoiceDialog(request), -1);
    WhenModal([](QWidget* dialog) { dialog->close(); });
    EXPECT_EQ(RunChoiceDialog(request), -1);
    // Each of the four runs adds one line; index 2 is the run ended by the Cancel button.
    EXPECT_EQ(Log().size(), 4u);
    EXPECT_EQ(Log()[2], "choice caption=\"Choose Twain Device\" items=\"Flatbed|Camera\" selected=\"Camera\" -> cancel");
}

TEST_F(FileDialog, TheSaveDialogIsCentredOffersTheFiltersAndAddsTheExtension) {
    FileDialogRequest request;
    request.kind = FileDialogKind::kSave;
    request.filters = {{"JPEG Files", "*.jpg;*.jpeg"}, {"All", "*.*"}};
    request.defaultExtension = "jpg";
    request.initialDirectory = fFolder;
    request.initialName = "Card";
    WhenModal([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Each half is cut on its own: 800 and 501 give 400 - 250 = 150, where (800 - 501) / 2
        // would give 149.
        EXPECT_EQ(dialog->pos(), QPoint(screen.width() / 2 - dialog->width() / 2,
                                        screen.height() / 2 - dialog->height() / 2));
        // Qt separates patterns with blanks, while the log line below keeps the semicolons of the
        // request.
        EXPECT_EQ(dialog->nameFilters(), (QStringList{"JPEG Files (*.jpg *.jpeg)", "All (*.*)"}));
        EXPECT_EQ(dialog->directory().absolutePath(), QString::fromStdString(fFolder));
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        // QFileDialog declares accept() protected, so it is called through QDialog, where it is
        // public; being virtual, it still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    std::string path;
    ASSERT_TRUE(RunFileDialog(request, path));
    EXPECT_EQ(path, fFolder + "/Card.jpg");
    EXPECT_EQ(Log(), std::vector<std::string>{"filedialog kind=save folder=\"" + fFolder +
                                              "\" name=\"Card\" filters=\"JPEG Files (*.jpg;*.jpeg)|All (*.*)\" -> \"" +
                                              fFolder + "/Card.jpg\""});
}

TEST_F(FileDialog, AReadOnlyFileIsRefusedAndTheUserChoosesAgain) {
    const std::string locked = fFolder + "/Locked.jpg";
    std::ofstream(locked) << "jpeg";
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    FileDialogRequest request;
    request.kind = FileDialogKind::kSave;
    request.initialDirectory = fFolder;
    request.confirmOverwrite = false;
    bool told = false;
    WhenModal([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(locked));
        // The warning comes while the dialog waits; then the user types another name.
        WhenModal([&](QWidget* box) {
            told = qobject_cast<QMessageBox*>(box) != nullptr;
            if (box) box->close();
            // Queued once the box is closed, so that the lookup finds the file dialog again and
            // not the box.
            WhenModal([&](QWidget* again) {
                auto* d = qobject_cast<QFileDialog*>(again);
                ASSERT_NE(d, nullptr);
                d->selectFile(QString::fromStdString(fFolder + "/Other.jpg"));
                static_cast<QDialog*>(d)->accept();
            });
        });
        static_cast<QDialog*>(dialog)->accept();
    });
    std::string path;
    ASSERT_TRUE(RunFileDialog(request, path));
    EXPECT_TRUE(told);
    EXPECT_EQ(path, fFolder + "/Other.jpg");
}

TEST_F(FileDialog, ACancelledFileDialogChoosesNothing) {
    FileDialogRequest request;
    WhenModal([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
    // Starts filled to show that a cancelled dialog empties the path and does not just leave it
    // alone.
    std::string path = "left over";
    EXPECT_FALSE(RunFileDialog(request, path));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(Log(), std::vector<std::string>{"filedialog kind=open folder=\"\" name=\"\" filters=\"\" -> cancel"});
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
