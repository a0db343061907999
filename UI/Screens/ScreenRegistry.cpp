/*
 * Holds the main screens' entries, makes a screen when it is first asked for, and switches between
 * them. Register checks and stores an entry; Screen runs its factory and keeps the widget in
 * mMade; Show brings it up and hides the one being left. BuildColumn makes the navigation
 * controls, whose clicks lead back to Show, and marks them with a property by which
 * FitNavigationCaptions finds them again. The registry enters itself in the context as navigator,
 * so the context must outlive it.
 */
#include "UI/Screens/ScreenRegistry.h"

#include "UI/Items/CaptionItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/Textitemunit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QWidget>
#include <algorithm>
#include <string>

#include "src/utils/core/NLog.h"

namespace {

const NLogSource& RegistryLog() {
    static const NLogSource source("Screens");
    return source;
}

}  // namespace

TScreenRegistry::TScreenRegistry(TScreenContext& context) : mContext(context) {
    mContext.navigator = this;
}

// The screens go first, while the context still names this navigator. The pointer is cleared only
// if it is still this registry, so one that has taken over since is left in place.
TScreenRegistry::~TScreenRegistry() {
    Clear();
    if (mContext.navigator == this) {
        mContext.navigator = nullptr;
    }
}

// A refused entry is logged and dropped, and the entries already there stay unchanged.
bool TScreenRegistry::Register(TScreenEntry entry) {
    if (entry.id.IsNone()) {
        NLog::Write(RegistryLog(), NLogCategory::Init, 1, "%s has no screen id; not registered",
                    entry.formName.c_str());
        return false;
    }
    const std::string id(entry.id.Name());
    if (const TScreenEntry* first = Find(entry.id)) {
        NLog::Write(RegistryLog(), NLogCategory::Init, 1,
                    "%s has the screen id \"%s\" of %s; not registered, kept the first",
                    entry.formName.c_str(), id.c_str(), first->formName.c_str());
        return false;
    }
    // Two entries under one text key would show one caption (the translation's) for both.
    const auto sameKey = [&entry](const TScreenEntry& other) { return other.key == entry.key; };
    // Entries with an empty key are exempt, so several of them may stand side by side.
    if (auto first = std::find_if(mEntries.begin(), mEntries.end(), sameKey);
        !entry.key.empty() && first != mEntries.end()) {
        NLog::Write(RegistryLog(), NLogCategory::Init, 1,
                    "%s (screen id \"%s\") has the navigation key %s of %s; not registered, kept "
                    "the first",
                    entry.formName.c_str(), id.c_str(), entry.key.c_str(), first->formName.c_str());
        return false;
    }
    mEntries.push_back(std::move(entry));
    return true;
}

const TScreenEntry* TScreenRegistry::Find(TScreenId id) const {
    auto found = std::find_if(mEntries.begin(), mEntries.end(),
                              [id](const TScreenEntry& entry) { return entry.id == id; });
    return found != mEntries.end() ? &*found : nullptr;
}

// mLogged remembers what was reported, so a second call names only entries that were not reported
// before. The result holds the form names logged by this call, not every entry without a factory.
std::vector<std::string> TScreenRegistry::LogUnbuilt() {
    std::vector<std::string> named;
    for (const TScreenEntry& entry : mEntries) {
        if (entry.factory || std::find(mLogged.begin(), mLogged.end(), entry.id) != mLogged.end()) {
            continue;
        }
        mLogged.push_back(entry.id);
        NLog::Write(RegistryLog(), NLogCategory::Init, 4, "%s is not built; passed over",
                    entry.formName.c_str());
        named.push_back(entry.formName);
    }
    return named;
}

// Looks among the screens already made and makes none; null means not made yet.
QWidget* TScreenRegistry::Made(TScreenId id) const {
    for (const auto& [made, screen] : mMade) {
        if (made == id) {
            return screen.get();
        }
    }
    return nullptr;
}

// A screen is made once and the same widget is returned from then on. A factory that returns null
// leaves nothing in mMade, so the next request tries it again.
QWidget* TScreenRegistry::Screen(TScreenId id) {
    if (QWidget* screen = Made(id)) {
        return screen;
    }
    const TScreenEntry* entry = Find(id);
    if (entry == nullptr || !entry->factory) {
        return nullptr;
    }
    std::unique_ptr<QWidget> screen = entry->factory(mContext);
    if (screen == nullptr) {
        NLog::Write(RegistryLog(), NLogCategory::Ui, 1, "%s could not be made",
                    entry->formName.c_str());
        return nullptr;
    }
    // Taken before the move below, which leaves `screen` null.
    QWidget* made = screen.get();
    mMade.emplace_back(id, std::move(screen));
    // Its keys ask for the access code while its protect setting is on.
    if (entry->protect != nullptr && mContext.accessLock != nullptr) {
        mContext.accessLock->Guard(made, entry->protect, entry->guardsOwned);
    }
    return made;
}

bool TScreenRegistry::IsBuilt(TScreenId id) const {
    const TScreenEntry* entry = Find(id);
    return entry != nullptr && static_cast<bool>(entry->factory);
}

// False means that the screen has no entry, no factory or could not be made; the screen on display
// then stays as it is.
bool TScreenRegistry::Show(TScreenId id, QWidget* from) {
    QWidget* screen = Screen(id);
    if (screen == nullptr) {
        return false;
    }
    // Without a caller the last screen shown is the one being left. At the very first Show that is
    // null too, so nothing is moved from or hidden.
    if (from == nullptr) {
        from = mCurrent;
    }
    // The new screen opens where the old one stands, so a window the operator has moved does not
    // jump.
    if (from != nullptr && from != screen) {
        screen->move(from->pos());
    }
    mCurrent = screen;
    screen->show();
    screen->raise();
    screen->activateWindow();
    // Hidden only after the new screen is up, so that there is no moment with neither on display.
    // Showing the current screen again must not hide it, hence the second test.
    if (from != nullptr && from != screen) {
        from->hide();
    }
    return true;
}

namespace {

// Marks the controls of a navigation column.
constexpr const char* kNavigationColumn = "navigationColumn";

}  // namespace

// With `only` empty each entry gets a control, disabled if it has no factory; otherwise entries
// that are not listed or not built are left out. The place moves on only for a control that was
// made: with a first y of 10, a step of 40 and the second of three entries left out, the third
// stands at 50. The column points at the registry's own entries and must not outlive them.
TNavigationColumn TScreenRegistry::BuildColumn(QWidget* screen, TScreenId self, QRect first,
                                               int step, std::function<bool()> leaving,
                                               const std::vector<TScreenId>& only) {
    TNavigationColumn column;
    QRect place = first;
    for (const TScreenEntry& entry : mEntries) {
        if (!only.empty() &&
            (std::find(only.begin(), only.end(), entry.id) == only.end() || !IsBuilt(entry.id))) {
            continue;
        }
        QWidget* control = nullptr;
        // The screen's own entry is a one-tab bar instead of a button, so it leads nowhere when
        // touched.
        if (entry.id == self) {
            auto* tab = new QTabBar(screen);
            tab->addTab(QString::fromStdString(entry.caption));
            tab->setExpanding(true);
            control = tab;
        } else {
            auto* button = new QPushButton(QString::fromStdString(entry.caption), screen);
            button->setEnabled(IsBuilt(entry.id));
            const TScreenId target = entry.id;
            // With `screen` as the context object the connection ends when the screen is
            // destroyed. `leaving` is asked at each click, and a false answer keeps the operator
            // on this screen.
            QObject::connect(button, &QPushButton::clicked, screen,
                             [this, screen, target, leaving] {
                                 if (!leaving || leaving()) {
                                     Show(target, screen);
                                 }
                             });
            control = button;
        }
        control->setObjectName(QString::fromStdString(entry.control));
        control->setProperty(kNavigationColumn, true);
        control->setGeometry(place);
        control->setFocusPolicy(Qt::NoFocus);
        column.emplace_back(&entry, control);
        place.translate(0, step);
    }
    return column;
}

// Pairs each control with a caption item under the entry's key, chosen by the control's actual
// class: the tab bar for the screen itself, push buttons for the others.
TNavigationColumn TNavigator::BuildCaptionedColumn(QWidget* screen, TScreenId self, QRect first,
                                                   int step, std::function<bool()> leaving,
                                                   TItemList& items) {
    TNavigationColumn column = BuildColumn(screen, self, first, step, std::move(leaving));
    for (const auto& [entry, control] : column) {
        const QString caption = QString::fromStdString(entry->caption);
        if (auto* tab = qobject_cast<QTabBar*>(control)) {
            items.push_back(new CTabControlItem(entry->key, tab, caption));
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            items.push_back(new CButtonItem(entry->key, button, caption));
        }
    }
    return column;
}

// Destroys the screens in reverse order of making. mCurrent is reset first because it points at
// one of them, and the lock lets go of each widget before it is destroyed, as Screen gave it the
// bare pointer.
void TScreenRegistry::Clear() {
    mCurrent = nullptr;
    while (!mMade.empty()) {
        if (mContext.accessLock != nullptr) {
            mContext.accessLock->Unguard(mMade.back().second.get());
        }
        mMade.pop_back();
    }
}

void FitNavigationCaptions(QWidget* screen) {
    if (screen == nullptr) {
        return;
    }
    // Only direct children are searched, so a column must be built on the screen itself to be
    // found.
    for (QWidget* control : screen->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!control->property(kNavigationColumn).toBool()) {
            continue;
        }
        const QStyle* style = control->style();
        QString caption;
        int room = 0;
        if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            caption = button->text();
            const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            // The room is what margins and frame leave on both sides: a width of 100 with margin 6
            // and frame 2 leaves 100 - 12 - 4 = 84.
            room = button->width() - 2 * margin - 2 * frame;
        } else if (const auto* tab = qobject_cast<const QTabBar*>(control)) {
            caption = tab->count() > 0 ? tab->tabText(0) : QString();
            room = tab->width() - style->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tab);
        } else {
            continue;
        }
        // From the screen's own font, so that a caption that fits again gets it back.
        QFont font = screen->font();
        // The huge rectangle keeps its edges from limiting the text; a caption with line breaks
        // measures as wide as its widest line.
        const auto width = [&caption](const QFont& f) {
            return QFontMetrics(f)
                .boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, caption)
                .width();
        };
        // A point at a time down to 8 points (a pixel at a time down to 11 for a font sized in
        // pixels).
        const auto smaller = [](QFont& f) {
            // pointSize is -1 for a font sized in pixels, which then takes the pixel branch.
            if (f.pointSize() > 0) {
                if (f.pointSize() <= 8) {
                    return false;
                }
                f.setPointSize(f.pointSize() - 1);
                return true;
            }
            if (f.pixelSize() > 11) {
                f.setPixelSize(f.pixelSize() - 1);
                return true;
            }
            return false;
        };
        // Ends when the caption fits or the font is at its smallest, so a very long caption may
        // still be too wide. A caption that needs 9 points starting from 11 takes two steps.
        while (width(font) > room && smaller(font)) {
        }
        control->setFont(font);
    }
}

void FitLabelFont(QLabel* label, const QFont& base) {
    if (label == nullptr) {
        return;
    }
    // Starting from `base` each time keeps an earlier shrink from adding to the next one.
    label->setFont(base);
    NControls::FitCaption(label);
}
