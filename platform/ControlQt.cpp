// The standard controls as Qt widgets: each control window's widget holds one
// Qt control filling it. Records and widgets live on the UI thread only; the
// operations hop there with CallOnUiThread.

#include "platform/Control.h"

#include "platform/CodePage.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/TextQt.h"
#include "platform/WidgetsQt.h"
#include "platform/Window.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace plat {
namespace {

// Turns window messages into Qt widgets and Qt signals back into messages for the parent window.
// Creating a window stores a record in gControls, and EnsureWidget then builds the Qt control once
// a host widget exists and resizes it when the window's size changes. Signal handlers capture the
// window handle and look the record up again, so a signal arriving after the record is erased does
// nothing. The public operations mostly go through WithWidget, which checks the kind and widget on
// the UI thread before touching either. Destroying the window deletes the widget and then its
// record.
enum class Kind { kButton, kEdit, kStatic, kScrollBar, kList };

// The requested state of one list column. ApplyColumns rebuilds the whole header from these, so a
// title or width changed only in Qt would be lost at the next column insertion or deletion.
struct Column {
    std::string title;
    int32_t width = 0;
    ColumnAlignment alignment = ColumnAlignment::kLeft;
};

// What the UI thread keeps for one control window, from kMsgCreate until kMsgNcDestroy. The parent
// is read once at creation, and so is the style, of which only an edit's alignment bits are
// changed later.
struct ControlRecord {
    Kind kind = Kind::kButton;
    WindowHandle window = kNoWindow;
    WindowHandle parent = kNoWindow;
    uint32_t style = 0;
    // The creation title, kept because the Qt control may be made only at a later kMsgSize.
    std::string initialText;
    // Becomes null by itself when Qt deletes the control along with its host widget, so code must
    // test it before each use.
    QPointer<QWidget> widget;
    // List views: the columns and the selected item (-1: none).
    std::vector<Column> columns;
    // The selection last reported to the parent. The selection handler compares Qt's state with it
    // to find which item to report as deselected, so code that moves items has to keep it up to
    // date.
    int32_t selected = -1;
};

// UI thread only.
std::unordered_map<uint32_t, std::unique_ptr<ControlRecord>> gControls;

// An item's 64-bit param is stored in column 0 under this role, so it travels with the item when
// rows are inserted or sorted.
constexpr int kParamRole = Qt::UserRole;
// Bytes offered for one cell text: at most 255 of text and the terminating zero.
constexpr int32_t kTextCapacity = 256;


// Call this on the UI thread only. The pointer stays good while other controls come and go, but
// not past this window's kMsgNcDestroy; null means the window has no record.
ControlRecord* RecordOf(WindowHandle window) {
    auto it = gControls.find(HandleValue(window));
    return it == gControls.end() ? nullptr : it->second.get();
}

// Runs `call` with the control's record and widget on the UI thread; false
// when the window is no control of `kind` (or has no widget).
template <class W, class F>
bool WithWidget(WindowHandle window, Kind kind, F&& call) {
    // Without a GUI there are no records, so the operation fails before any hop to the UI thread.
    if (!HasGui()) return false;
    bool done = false;
    // Capturing locals by reference works because the caller waits until the lambda has run.
    CallOnUiThread([&] {
        ControlRecord* record = RecordOf(window);
        if (!record || record->kind != kind) return;
        // The cast also yields null when the Qt control was not made yet or is already gone, so
        // `call` always gets a live widget.
        W* widget = qobject_cast<W*>(record->widget.data());
        if (!widget) return;
        call(*record, widget);
        // This says only that `call` ran, not that it accepted its arguments. Operations that can
        // reject an index therefore keep a result of their own.
        done = true;
    });
    return done;
}

uint32_t ButtonKind(uint32_t style) { return style & 0xF; }

// The code goes into the high word and the low word stays 0: kEditChanged (0x300) gives wParam
// 0x3000000, and kButtonClicked gives 0.
void SendCommand(const ControlRecord& record, uint16_t code) {
    SendNotify(record.parent, kMsgCommand, static_cast<WParam>(code) << 16,
               static_cast<LParam>(ToParam(record.window)));
}

// Windows of an automatic radio button's group: from the last sibling with
// kStyleGroup at or before `button` up to the next one that has it.
std::vector<WindowHandle> RadioGroup(WindowHandle button) {
    // Walk back until a window carries kStyleGroup. If none does, the first sibling starts the
    // group.
    WindowHandle first = button;
    while (!(WindowStyle(first) & kStyleGroup)) {
        const WindowHandle previous = RelatedWindow(first, WindowRelation::kPrevious);
        if (previous == kNoWindow) break;
        first = previous;
    }
    // The first window is added without looking at its style, since its own kStyleGroup would
    // otherwise end the forward walk at once. For siblings A(group) B C D(group), asking for C
    // gives A, B, C.
    std::vector<WindowHandle> group{first};
    for (WindowHandle w = RelatedWindow(first, WindowRelation::kNext);
         w != kNoWindow && !(WindowStyle(w) & kStyleGroup); w = RelatedWindow(w, WindowRelation::kNext)) {
        group.push_back(w);
    }
    return group;
}

// Checks this radio button and clears the others of its group. Qt emits clicked only for clicks,
// not for setChecked, so the siblings cleared here send no kButtonClicked.
void CheckRadio(ControlRecord& record) {
    for (WindowHandle w : RadioGroup(record.window)) {
        ControlRecord* other = RecordOf(w);
        // A group is a run of sibling windows of whatever class, so labels, edits and other kinds
        // of button in between are passed over.
        if (!other || other->kind != Kind::kButton || ButtonKind(other->style) != kButtonAutoRadio) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(other->widget.data())) button->setChecked(w == record.window);
    }
}

// Asks the parent for the text of each cell in rows first..last and stores the answers in the
// tree. Each cell is one message the UI thread waits for: 100 rows of 4 columns cost 400 of them.
// On an empty list `last` becomes -1 and nothing is asked.
void FetchTexts(ControlRecord& record, QTreeWidget* tree, int32_t first, int32_t last) {
    first = std::max(first, 0);
    last = std::min(last, tree->topLevelItemCount() - 1);
    for (int32_t i = first; i <= last; ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        for (int32_t c = 0; c < static_cast<int32_t>(record.columns.size()); ++c) {
            // Zeroed for each cell, so a parent that does not answer leaves the cell empty instead
            // of showing the previous cell's text.
            char text[kTextCapacity] = {};
            ListDisplayInfo info;
            info.header = NotifyHeader{record.window, 0, kListGetDisplayInfo};
            info.item = i;
            info.column = c;
            info.param = item->data(0, kParamRole).toLongLong();
            info.text = text;
            info.capacity = kTextCapacity;
            // The record and its buffer live on this stack frame and the text is read right
            // afterwards, so the parent must have finished when the send returns.
            SendToWindow(record.parent, kMsgNotify, 0, static_cast<LParam>(reinterpret_cast<intptr_t>(&info)));
            // Ends the text even when the receiver filled all 256 bytes.
            text[kTextCapacity - 1] = '\0';
            item->setText(c, ToQt(text));
        }
    }
}

// Brings the tree in line with record.columns after a column was inserted or deleted. Qt keeps
// cell texts by column number, so after a shift they belong to the wrong columns and all of them
// are asked for again.
void ApplyColumns(ControlRecord& record, QTreeWidget* tree) {
    const int count = static_cast<int>(record.columns.size());
    // The tree keeps at least one column even when the record has none; ListColumnCount answers
    // from the record and so still gives 0.
    tree->setColumnCount(std::max(count, 1));
    QStringList titles;
    for (const Column& column : record.columns) titles << ToQt(column.title);
    tree->setHeaderLabels(titles);
    for (int c = 0; c < count; ++c) {
        const ColumnAlignment a = record.columns[c].alignment;
        const Qt::Alignment align = a == ColumnAlignment::kRight    ? Qt::AlignRight
                                    : a == ColumnAlignment::kCenter ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft;
        tree->headerItem()->setTextAlignment(c, align | Qt::AlignVCenter);
        // The sections must exist before they can be sized, so this comes after setColumnCount.
        tree->header()->resizeSection(c, record.columns[c].width);
    }
    FetchTexts(record, tree, 0, tree->topLevelItemCount() - 1);
}

void SendListNotify(const ControlRecord& record, uint32_t code, int32_t item, int32_t column, uint32_t newState,
                    uint32_t oldState) {
    // Lives on the stack for the length of the send, so a receiver must copy whatever it wants to
    // keep.
    ListNotify notify;
    notify.header = NotifyHeader{record.window, 0, code};
    notify.item = item;
    notify.column = column;
    notify.newState = newState;
    notify.oldState = oldState;
    SendToWindow(record.parent, kMsgNotify, 0, static_cast<LParam>(reinterpret_cast<intptr_t>(&notify)));
}

// Key presses of a list view become kListKeyDown (and kNotifyReturn).
class ListKeyFilter : public QObject {
public:
    ListKeyFilter(QObject* parent, WindowHandle window) : QObject(parent), fWindow(window) {}

protected:
    // Runs on the UI thread before the tree sees the event. It reports the key and passes the
    // event on, so the list's own handling, such as moving the selection with the arrows, still
    // takes place.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            ControlRecord* record = RecordOf(fWindow);
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (record) {
                ListKeyNotify notify;
                notify.header = NotifyHeader{fWindow, 0, kListKeyDown};
                // Only Escape and the two Enter keys are translated; the parent gets 0 for other
                // keys.
                notify.virtualKey = key == Qt::Key_Escape                              ? kKeyEscape
                                    : (key == Qt::Key_Return || key == Qt::Key_Enter) ? kKeyReturn
                                                                                       : 0;
                SendToWindow(record->parent, kMsgNotify, 0,
                             static_cast<LParam>(reinterpret_cast<intptr_t>(&notify)));
                // Return is reported twice: first as kListKeyDown, then as kNotifyReturn with the
                // selected item, or -1 when none is selected.
                if (notify.virtualKey == kKeyReturn) SendListNotify(*record, kNotifyReturn, record->selected, -1, 0, 0);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    WindowHandle fWindow;
};

// Builds the Qt control for the record's kind and connects its signals. The control itself is the
// context object of each connection, so the handlers end with it, and `parent` owns the control.
QWidget* MakeWidget(ControlRecord& record, QWidget* parent) {
    const WindowHandle window = record.window;
    const QString text = ToQt(record.initialText);
    switch (record.kind) {
    case Kind::kButton: {
        QAbstractButton* button = nullptr;
        const uint32_t kind = ButtonKind(record.style);
        if (kind == kButtonAutoCheckBox) {
            button = new QCheckBox(text, parent);
        } else if (kind == kButtonAutoRadio) {
            auto* radio = new QRadioButton(text, parent);
            // Groups follow the windows' group styles, not Qt's parents.
            radio->setAutoExclusive(false);
            button = radio;
        } else {
            button = new QPushButton(text, parent);
        }
        QObject::connect(button, &QAbstractButton::clicked, button, [window] {
            ControlRecord* r = RecordOf(window);
            if (!r) return;
            // With automatic exclusion off, Qt toggles a radio button on each click, so clicking a
            // checked one has just cleared it. CheckRadio checks it again and clears the rest
            // before the parent hears of the click.
            if (ButtonKind(r->style) == kButtonAutoRadio) CheckRadio(*r);
            SendCommand(*r, kButtonClicked);
        });
        return button;
    }
    case Kind::kEdit: {
        auto* edit = new QLineEdit(text, parent);
        // The centre bit is tested first, so a style with both low bits set (3) is centred, as in
        // SetEditAlignment.
        edit->setAlignment(record.style & kEditCenter ? Qt::AlignHCenter
                           : record.style & kEditRight ? Qt::AlignRight
                                                       : Qt::AlignLeft);
        if (record.style & kEditNumber) {
            // The star also accepts an empty text, so the user can delete the last digit.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        }
        // textChanged fires for changes made by code too, so SetControlText with a different text
        // also sends kEditChanged. The initial text sends nothing, as it was set before this
        // connection.
        QObject::connect(edit, &QLineEdit::textChanged, edit, [window] {
            if (ControlRecord* r = RecordOf(window)) SendCommand(*r, kEditChanged);
        });
        return edit;
    }
    case Kind::kStatic: {
        auto* label = new QLabel(text, parent);
        // Stops Qt from treating text that looks like HTML as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        return label;
    }
    case Kind::kScrollBar: {
        const bool vertical = record.style & kScrollBarVertical;
        auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent);
        // The bar cannot move until SetScrollBarInfo gives it a range.
        bar->setRange(0, 0);
        // Qt emits this signal for user actions after moving the slider position but before
        // changing the value. That gap lets the handler report the wanted position and still undo
        // the move. Value changes made by code do not come through here.
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [window, vertical, bar](int action) {
            ControlRecord* r = RecordOf(window);
            if (!r) return;
            uint16_t code = kScrollEnd;
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: code = kScrollLineDown; break;
            case QAbstractSlider::SliderSingleStepSub: code = kScrollLineUp; break;
            case QAbstractSlider::SliderPageStepAdd: code = kScrollPageDown; break;
            case QAbstractSlider::SliderPageStepSub: code = kScrollPageUp; break;
            case QAbstractSlider::SliderToMinimum: code = kScrollTop; break;
            case QAbstractSlider::SliderToMaximum: code = kScrollBottom; break;
            case QAbstractSlider::SliderMove: code = kScrollThumbTrack; break;
            default: return;
            }
            // Read before the reset below, so the message carries the position the user asked for.
            // From value 4, a line down with a step of 1 sends thumb 5, which makes wParam
            // 0x50001, while the bar stays at 4 until the owner moves it.
            const int thumb = bar->sliderPosition();
            // As with the system's scroll bars, the owner sets the position.
            if (code != kScrollThumbTrack) bar->setSliderPosition(bar->value());
            SendNotify(r->parent, vertical ? kMsgVScroll : kMsgHScroll,
                       code | (static_cast<WParam>(static_cast<uint16_t>(thumb)) << 16),
                       static_cast<LParam>(ToParam(window)));
        });
        // Ends a drag: after the kScrollThumbTrack messages the parent gets one
        // kScrollThumbPosition with the place where the thumb was let go.
        QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [window, vertical, bar] {
            ControlRecord* r = RecordOf(window);
            if (!r) return;
            SendNotify(r->parent, vertical ? kMsgVScroll : kMsgHScroll,
                       kScrollThumbPosition | (static_cast<WParam>(static_cast<uint16_t>(bar->sliderPosition())) << 16),
                       static_cast<LParam>(ToParam(window)));
        });
        return bar;
    }
    case Kind::kList: {
        auto* tree = new QTreeWidget(parent);
        tree->setRootIsDecorated(false);
        // The record holds a single selected index, so Qt must not allow more than one selected
        // row.
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setUniformRowHeights(true);
        // Otherwise Qt would widen the last column to fill the list, whatever width was set for
        // it.
        tree->header()->setStretchLastSection(false);
        // Without this the header emits no sectionClicked and the parent gets no kListColumnClick.
        tree->header()->setSectionsClickable(true);
        tree->setColumnCount(1);
        tree->setHeaderLabels(QStringList());
        tree->installEventFilter(new ListKeyFilter(tree, window));
        // Reports the difference between Qt's selection and the record. Going from item 2 to item
        // 5 sends a change for 2 (old state selected), then one for 5 (new state selected).
        QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [window, tree] {
            ControlRecord* r = RecordOf(window);
            if (!r) return;
            const QList<QTreeWidgetItem*> items = tree->selectedItems();
            const int32_t now = items.isEmpty() ? -1 : tree->indexOfTopLevelItem(items.front());
            const int32_t before = r->selected;
            if (now == before) return;
            // Stored before the sends, so a parent that calls ListSelectedItem while handling them
            // gets the new item.
            r->selected = now;
            if (before >= 0) SendListNotify(*r, kListItemChanged, before, 0, 0, kListItemSelected);
            if (now >= 0) SendListNotify(*r, kListItemChanged, now, 0, kListItemSelected, 0);
        });
        QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree, [window](int column) {
            if (ControlRecord* r = RecordOf(window)) SendListNotify(*r, kListColumnClick, -1, column, 0, 0);
        });
        QObject::connect(tree, &QTreeWidget::itemClicked, tree, [window, tree](QTreeWidgetItem* item, int column) {
            if (ControlRecord* r = RecordOf(window))
                SendListNotify(*r, kNotifyClick, tree->indexOfTopLevelItem(item), column, 0, 0);
        });
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree,
                         [window, tree](QTreeWidgetItem* item, int column) {
                             if (ControlRecord* r = RecordOf(window))
                                 SendListNotify(*r, kNotifyDoubleClick, tree->indexOfTopLevelItem(item), column, 0, 0);
                         });
        return tree;
    }
    }
    return nullptr;
}

// UI thread: makes the Qt control when the window's widget exists and sizes
// it to the window.
void EnsureWidget(WindowHandle window) {
    ControlRecord* record = RecordOf(window);
    if (!record) return;
    if (!record->widget) {
        QWidget* host = ws::WindowWidgetOf(window);
        if (!host) return;
        record->widget = MakeWidget(*record, host);
        if (record->widget) record->widget->show();
    }
    if (record->widget) {
        const Box box = ClientBox(window);
        record->widget->setGeometry(0, 0, box.Width(), box.Height());
    }
}

// The shared window procedure of the five classes. It runs on the thread that handles the window's
// messages and hops to the UI thread for anything that touches a record or widget.
LResult ControlProcedure(Kind kind, WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case kMsgCreate: {
        const WindowCreation* creation = CreationFromParam(lParam);
        auto record = std::make_unique<ControlRecord>();
        record->kind = kind;
        record->window = window;
        record->parent = WindowParent(window);
        record->style = WindowStyle(window);
        if (creation) record->initialText = creation->title;
        if (HasGui()) {
            CallOnUiThread([&] {
                // The record must be in the map first, because EnsureWidget finds it there.
                gControls[HandleValue(window)] = std::move(record);
                EnsureWidget(window);
            });
        }
        return 0;
    }
    case kMsgSize:
        if (HasGui()) CallOnUiThread([window] { EnsureWidget(window); });
        return 0;
    case kMsgLeftButtonUp:
        // Input that reached the window itself (not the Qt control) clicks
        // a button as a release over it would.
        if (kind == Kind::kButton) {
            const Point p = PointFromParam(lParam);
            const Box box = ClientBox(window);
            // The right and bottom edges lie outside: in a box 80 wide, x may be 0 to 79. A
            // release elsewhere does not click.
            if (p.x >= 0 && p.y >= 0 && p.x < box.Width() && p.y < box.Height()) ClickButton(window);
        }
        return 0;
    case kMsgNcDestroy:
        if (HasGui()) {
            CallOnUiThread([window] {
                auto it = gControls.find(HandleValue(window));
                if (it == gControls.end()) return;
                // Deleted while the record still exists, as the record holds the only pointer to
                // it here. If Qt already deleted the control with its host, the pointer is null
                // and the delete does nothing.
                delete it->second->widget.data();
                gControls.erase(it);
            });
        }
        return DefaultWindowProcedure(window, message, wParam, lParam);
    default: return DefaultWindowProcedure(window, message, wParam, lParam);
    }
}

// A window procedure is a plain function pointer with no room for the kind, so each kind gets its
// own instance with the kind built in.
template <Kind K>
LResult ProcedureOf(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    return ControlProcedure(K, window, message, wParam, lParam);
}

} // namespace

bool RegisterControlClasses() {
    // The static's initializer runs once, even if several threads make the first call together.
    // Later calls return the remembered result, a failure included.
    static const bool sRegistered = [] {
        struct Entry {
            const char* name;
            WindowProcedure procedure;
        };
        const Entry entries[] = {
            {kButtonClassName, &ProcedureOf<Kind::kButton>},
            {kEditClassName, &ProcedureOf<Kind::kEdit>},
            {kStaticClassName, &ProcedureOf<Kind::kStatic>},
            {kScrollBarClassName, &ProcedureOf<Kind::kScrollBar>},
            {kListViewClassName, &ProcedureOf<Kind::kList>},
        };
        bool all = true;
        for (const Entry& entry : entries) {
            WindowClass windowClass;
            windowClass.name = entry.name;
            windowClass.procedure = entry.procedure;
            // A class that is already registered counts as success. `all` stands last so that one
            // failure does not keep the remaining classes from being registered.
            all = (RegisterWindowClass(windowClass) || FindWindowClass(entry.name)) && all;
        }
        return all;
    }();
    return sRegistered;
}

// Works for buttons, edits and statics; scroll bars and lists have no text of this sort and give
// false.
bool SetControlText(WindowHandle control, std::string_view text) {
    if (!HasGui()) return false;
    bool done = false;
    const QString qtText = ToQt(text);
    CallOnUiThread([&] {
        ControlRecord* record = RecordOf(control);
        if (!record || !record->widget) return;
        if (auto* b = qobject_cast<QAbstractButton*>(record->widget.data())) {
            b->setText(qtText);
        } else if (auto* e = qobject_cast<QLineEdit*>(record->widget.data())) {
            e->setText(qtText);
        } else if (auto* l = qobject_cast<QLabel*>(record->widget.data())) {
            l->setText(qtText);
        } else {
            return;
        }
        done = true;
    });
    // Keeps the window's title equal to the text shown, and only when the control took the text.
    if (done) SetWindowTitle(control, text);
    return done;
}

// Reads the widget and not the window title, since typing in an edit changes only the widget.
// Gives an empty string for a window that has no such text.
std::string ControlText(WindowHandle control) {
    std::string text;
    if (!HasGui()) return text;
    CallOnUiThread([&] {
        ControlRecord* record = RecordOf(control);
        if (!record || !record->widget) return;
        if (auto* b = qobject_cast<QAbstractButton*>(record->widget.data())) text = FromQt(b->text());
        else if (auto* e = qobject_cast<QLineEdit*>(record->widget.data())) text = FromQt(e->text());
        else if (auto* l = qobject_cast<QLabel*>(record->widget.data())) text = FromQt(l->text());
    });
    return text;
}

// Sends no kButtonClicked and leaves the other radio buttons of the group as they are; only a
// click does both. A push button ignores the call, which still answers true.
bool SetButtonChecked(WindowHandle button, bool checked) {
    return WithWidget<QAbstractButton>(button, Kind::kButton, [&](ControlRecord& record, QAbstractButton* b) {
        if (ButtonKind(record.style) != kButtonPush) b->setChecked(checked);
    });
}

bool IsButtonChecked(WindowHandle button) {
    bool checked = false;
    WithWidget<QAbstractButton>(button, Kind::kButton,
                                [&](ControlRecord&, QAbstractButton* b) { checked = b->isChecked(); });
    return checked;
}

// click() emits the same signal as a mouse click, so the handler from MakeWidget does the group
// and parent work. A disabled button is not clicked, though the answer is still true.
bool ClickButton(WindowHandle button) {
    return WithWidget<QAbstractButton>(button, Kind::kButton, [](ControlRecord&, QAbstractButton* b) {
        if (b->isEnabled()) b->click();
    });
}

bool SetEditLimit(WindowHandle edit, int32_t limit) {
    return WithWidget<QLineEdit>(edit, Kind::kEdit, [&](ControlRecord&, QLineEdit* e) {
        // 32767 is also the limit a QLineEdit starts with. EditLimit then answers 32767, not the 0
        // that was passed.
        e->setMaxLength(limit <= 0 ? 32767 : limit);
    });
}

int32_t EditLimit(WindowHandle edit) {
    int32_t limit = 0;
    WithWidget<QLineEdit>(edit, Kind::kEdit, [&](ControlRecord&, QLineEdit* e) { limit = e->maxLength(); });
    return limit;
}

// Changes the two low bits in three places: the record, the Qt control and the window's style.
// With style 0x2001, alignment 2 gives 0x2002, so kEditNumber survives.
bool SetEditAlignment(WindowHandle edit, uint32_t alignment) {
    const bool done = WithWidget<QLineEdit>(edit, Kind::kEdit, [&](ControlRecord& record, QLineEdit* e) {
        record.style = (record.style & ~3u) | (alignment & 3u);
        e->setAlignment(alignment & kEditCenter ? Qt::AlignHCenter
                        : alignment & kEditRight ? Qt::AlignRight
                                                 : Qt::AlignLeft);
    });
    if (done) SetWindowStyle(edit, (WindowStyle(edit) & ~3u) | (alignment & 3u));
    return done;
}

// Qt counts characters; the system's text counts bytes of its code page.
bool SetEditSelection(WindowHandle edit, int32_t start, int32_t end) {
    return WithWidget<QLineEdit>(edit, Kind::kEdit, [&](ControlRecord&, QLineEdit* e) {
        if (start < 0) {
            e->deselect();
            return;
        }
        const std::string text = FromQt(e->text());
        const int32_t size = static_cast<int32_t>(text.size());
        // Puts the ends in order and clips them to the text; a negative end means the end of the
        // text. With 5 bytes, (2, -1) selects 2..5 and (4, 1) selects 1..4.
        const int32_t from = std::clamp(std::min(start, end < 0 ? size : end), 0, size);
        const int32_t to = std::clamp(end < 0 ? size : std::max(start, end), 0, size);
        // A byte offset becomes a character offset by converting the text before it and counting.
        // After one two-byte character and one single-byte one, byte offset 3 is character offset
        // 2.
        const int first = ToQt(std::string_view(text).substr(0, from)).size();
        const int last = ToQt(std::string_view(text).substr(0, to)).size();
        e->setSelection(first, last - first);
    });
}

// The reverse conversion: the text before each end is encoded and its bytes counted. With nothing
// selected both ends give the cursor's place, and both are 0 when the window is no edit.
bool EditSelection(WindowHandle edit, int32_t& start, int32_t& end) {
    start = end = 0;
    return WithWidget<QLineEdit>(edit, Kind::kEdit, [&](ControlRecord&, QLineEdit* e) {
        const QString text = e->text();
        int first = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        int last = e->hasSelectedText() ? e->selectionEnd() : first;
        start = static_cast<int32_t>(FromQt(text.left(first)).size());
        end = static_cast<int32_t>(FromQt(text.left(last)).size());
    });
}

bool SetScrollBarInfo(WindowHandle bar, int32_t minimum, int32_t maximum, int32_t page, int32_t position) {
    return WithWidget<QScrollBar>(bar, Kind::kScrollBar, [&](ControlRecord&, QScrollBar* b) {
        // Wide: a page larger than the range must not wrap past the minimum.
        const int32_t top = static_cast<int32_t>(
            std::max<int64_t>(minimum, static_cast<int64_t>(maximum) - std::max(page, 1) + 1));
        // The highest position leaves a full page visible: 0..100 with page 10 stops at 91, and a
        // page of 200 stops at the minimum. The range must be set before the value, because Qt
        // clips a value to the range it has at that moment.
        b->setRange(minimum, top);
        b->setPageStep(std::max(page, 1));
        b->setValue(std::clamp(position, minimum, top));
    });
}

bool SetScrollBarPosition(WindowHandle bar, int32_t position) {
    // Qt clips the position to the range from SetScrollBarInfo. The parent is sent no scroll
    // message for it.
    return WithWidget<QScrollBar>(bar, Kind::kScrollBar, [&](ControlRecord&, QScrollBar* b) { b->setValue(position); });
}

int32_t ScrollBarPosition(WindowHandle bar) {
    int32_t position = 0;
    WithWidget<QScrollBar>(bar, Kind::kScrollBar, [&](ControlRecord&, QScrollBar* b) { position = b->value(); });
    return position;
}

int32_t ScrollBarThickness() {
    // The answer when there is no GUI whose style could be asked.
    int32_t thickness = 16;
    if (HasGui()) CallOnUiThread([&] { thickness = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); });
    return thickness;
}

int32_t ListInsertColumn(WindowHandle list, int32_t index, std::string_view title, int32_t width,
                         ColumnAlignment alignment) {
    int32_t result = -1;
    WithWidget<QTreeWidget>(list, Kind::kList, [&](ControlRecord& record, QTreeWidget* tree) {
        const int32_t count = static_cast<int32_t>(record.columns.size());
        if (index < 0) return;
        // An index past the end appends: index 10 in a list of 2 columns gives 2. Only a negative
        // index is refused.
        result = std::min(index, count);
        record.columns.insert(record.columns.begin() + result,
                              Column{std::string(title), std::max(width, 0), alignment});
        ApplyColumns(record, tree);
    });
    return result;
}

bool ListDeleteColumn(WindowHandle list, int32_t index) {
    bool done = false;
    WithWidget<QTreeWidget>(list, Kind::kList, [&](ControlRecord& record, QTreeWidget* tree) {
        if (index < 0 || index >= static_cast<int32_t>(record.columns.size())) return;
        record.columns.erase(record.columns.begin() + index);
        ApplyColumns(record, tree);
        done = true;
    });
    return done;
}

int32_t ListColumnCount(WindowHandle list) {
    int32_t count = 0;
    WithWidget<QTreeWidget>(list, Kind::kList, [&](ControlRecord& record, QTreeWidget*) {
        count = static_cast<int32_t>(record.columns.size());
    });
    return count;
}

bool ListSetColumnWidth(WindowHandle list, int32_t column, int32_t width) {
    bool done = false;
    WithWidget<QTreeWidget>(list, Kind::kList, [&](ControlRecord& record, QTreeWidget* tree) {
        if (column < 0 || column >= static_cast<int32_t>(record.columns.size())) return;
        // Kept in the record as well, or the next ApplyColumns would bring back the old width. A
        // negative width becomes 0.
        record.columns[column].width = std::max(width, 0);
        tree->header()->resizeSection(column, record.columns[column].width);
        done = true;
    });
    return done;
}

int32_t ListColumnWidth(WindowHandle list, int32_t column) {
    int32_t width = 0;
    WithWidget<QTreeWidget>(list, Kind::kList, [&](ControlRecord& record, QTreeWidget* tree) {
        if (column < 0 || column >= static_cast<int32_t>(record.columns.size())) return;
        // Asks the header and not the record, so a width the user has dragged is seen.
        width = tree->header()->sectionSize(column);
    });
    return width;
}

bool ListSetColumnTitle(WindowHandle list, int32_t column, std::string_view title) {
    bool done = false;
    WithWidget<QTreeWidget>(list, Kind::kList, [&](ControlRecord& record, QTreeWidget* tree) {
        if (column < 0 || column >= static_cast<int32_t>(record.columns.size())) return;
        // Both the record and the header need the new title, since ApplyColumns writes the header
        // again from the record.
        record.columns[column].title = std::string(title);
        tree->headerItem()->setText(column, ToQt(title));
        done = true;
    });
    return done;
}

bool ListColumnTitle(WindowHandle list, int32_t column, std::string& title) {
    bool done = false;
    title.clear();
    WithWidget<QTreeWidget>(list, Kind::kList, [&](ControlRecord& record, QTreeWidget* tree) {
        if (column < 0 || column >= static_cast<int32_t>(record.columns.size())) return;
        title = FromQt(tree->headerItem()->text(column));
        done = true;
    });
    return done;
}

int32_t ListItemCount(WindowHandle list) {
    int32_t count = 0;
    WithWidget<QTreeWidget>(list, Kind::kList,
                            [&](ControlRecord&, QTreeWidget* tree) { count = tree->topLevelItemCount(); });
    return count;
}

int32_t ListInsertItem(WindowHandle list, int32_t index, int64_t param) {
    int32_t result = -1;
    WithWidget<QTreeWidget>(list, Kind::kList, [&](ControlRecord& record, QTreeWidget* tree) {
        if (index < 0) return;
        result = std::min(index, tree->topLevelItemCount());
        auto* item = new QTreeWidgetItem();
        // Set before FetchTexts runs, which passes the param to the parent along with the row
        // number.
        item->setData(0, kParamRole, QVariant::fromValue<qlonglong>(param));
        tree->insertTopLevelItem(result, item);
        // A selected item at or below the new row moves down by one: with item 3 selected,
        // inserting at 3 or above makes it 4. No selection (-1) stays as it is. This comes before
        // FetchTexts so that the parent finds the right index if it asks during the fetch.
        if (record.selected >= result) ++record.selected;
        FetchTexts(record, tree, result, result);
    });
    return result;
}

// The result tells a missing item from one whose param is 0, since `param` is 0 in both cases.
bool ListItemParam(WindowHandle list, int32_t item, int64_t& param) {
    bool done = false;
    param = 0;
    WithWidget<QTreeWidget>(list, Kind::kList, [&](ControlRecord&, QTreeWidget* tree) {
        if (QTreeWidgetItem* it = item >= 0 ? tree->topLevelItem(item) : nullptr) {
            param = it->data(0, kParamRole).toLongLong();
            done = true;
        }
    });
    return done;
}

bool ListSetItemSelected(WindowHandle list, int32_t item, bool selected) {
    bool done = false;
    WithWidget<QTreeWidget>(list, Kind::kList, [&](ControlRecord&, QTreeWidget* tree) {
        if (QTreeWidgetItem* it = item >= 0 ? tree->topLevelItem(item) : nullptr) {
            // One selected item at most: the old one is reported deselected
            // by the change handler, which compares with the record.
            if (selected) {
                // Silences only the clearing; the blocker ends with this block, so setSelected
                // below is what triggers the handler. Selecting the item that is already selected
                // therefore reports nothing, because the record still names it.
                const QSignalBlocker blocker(tree);
                tree->clearSelection();
            }
            it->setSelected(selected);
            done = true;
        }
    });
    return done;
}

int32_t ListSelectedItem(WindowHandle list) {
    int32_t selected = -1;
    WithWidget<QTreeWidget>(list, Kind::kList,
                            [&](ControlRecord& record, QTreeWidget*) { selected = record.selected; });
    return selected;
}

// Returns the stored text without asking the parent again; ListRedrawItems refreshes it. A missing
// item gives an empty string.
std::string ListCellText(WindowHandle list, int32_t item, int32_t column) {
    std::string text;
    WithWidget<QTreeWidget>(list, Kind::kList, [&](ControlRecord&, QTreeWidget* tree) {
        if (QTreeWidgetItem* it = item >= 0 ? tree->topLevelItem(item) : nullptr) text = FromQt(it->text(column));
    });
    return text;
}

bool ListSortItems(WindowHandle list, const std::function<int(int64_t, int64_t)>& compare) {
    return WithWidget<QTreeWidget>(list, Kind::kList, [&](ControlRecord& record, QTreeWidget* tree) {
        // Remembered as a pointer because the row number loses its meaning once the items are
        // taken out.
        QTreeWidgetItem* selected = record.selected >= 0 ? tree->topLevelItem(record.selected) : nullptr;
        // Taking items out and putting them back disturbs Qt's selection. With signals blocked
        // until the end, the parent gets no kListItemChanged for it and record.selected is not
        // overwritten midway.
        const QSignalBlocker blocker(tree);
        std::vector<QTreeWidgetItem*> items;
        while (tree->topLevelItemCount() > 0) items.push_back(tree->takeTopLevelItem(0));
        // Only a negative answer puts a before b, so items that compare as 0 keep their order.
        // `compare` must be a consistent ordering, as std::stable_sort requires.
        std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
            return compare(a->data(0, kParamRole).toLongLong(), b->data(0, kParamRole).toLongLong()) < 0;
        });
        // Hands ownership back to the tree, which gave it up when the items were taken. The cell
        // texts are stored in the items and move with them, so nothing is asked for again.
        for (QTreeWidgetItem* item : items) tree->addTopLevelItem(item);
        // The selected item keeps its selection at its new place.
        if (selected) {
            selected->setSelected(true);
            record.selected = tree->indexOfTopLevelItem(selected);
        }
    });
}

// FetchTexts does the clipping: rows 5..1000 of a 10-item list ask for 5..9. A range wholly
// outside the list asks for nothing and still answers true.
bool ListRedrawItems(WindowHandle list, int32_t first, int32_t last) {
    return WithWidget<QTreeWidget>(
        list, Kind::kList, [&](ControlRecord& record, QTreeWidget* tree) { FetchTexts(record, tree, first, last); });
}

} // namespace plat
