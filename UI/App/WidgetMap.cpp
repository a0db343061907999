/*
 * Builds a JSON snapshot of the application's visible windows on each timer tick and writes it to
 * one file. Write asks Describe for the document; Describe goes through the top-level windows and
 * hands each to AddShown, which descends its visible children and gathers their entries and parts.
 * All positions are screen coordinates, so a reader can touch a place without knowing the widget
 * tree. The code reads live widgets and so must stay on the GUI thread; the only state kept
 * between ticks is the sequence number.
 */
#include "UI/App/WidgetMap.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSaveFile>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QWidget>
#include <cstdlib>
#include <ctime>

namespace widget_map {

// Often enough that a driver waiting for a screen's change sees it soon after it is painted;
// a map of every window is a few hundred entries, written in well under a millisecond.
constexpr int kIntervalMs = 200;

// Takes the rectangle as it stands: callers map it to the screen first, since a child's own
// geometry is relative to its parent.
QJsonObject Place(const QRect& rect) {
    return QJsonObject{{"x", rect.x()}, {"y", rect.y()}, {"w", rect.width()}, {"h", rect.height()}};
}

// The first matching class decides, and subclasses match too, so a check box answers as a button.
// Button texts keep their "&" shortcut marks. Any other class gives an empty string.
QString TextOf(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
        return box->currentText();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        return group->title();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
        // Only the first 200 characters, which bounds the entry however long the text grows.
        return text->toPlainText().left(200);
    }
    return {};
}

QJsonObject Entry(const QWidget* widget) {
    QJsonObject entry = Place(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
    // The meta-object knows only classes declared with Q_OBJECT; a subclass without it appears
    // here under its nearest base that has it.
    entry.insert("class", QString::fromLatin1(widget->metaObject()->className()));
    entry.insert("name", widget->objectName());
    entry.insert("enabled", widget->isEnabled());
    const QString text = TextOf(widget);
    // A missing "text" means empty or a class TextOf does not read; likewise a missing "checked"
    // below means the widget cannot be checked, not that it is off.
    if (!text.isEmpty()) {
        entry.insert("text", text);
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
        button != nullptr && button->isCheckable()) {
        entry.insert("checked", button->isChecked());
    }
    return entry;
}

// The tabs of a tab bar and the rows of a list or table: places a touch chooses, which are no
// widgets of their own.
void AddParts(const QWidget* widget, QJsonArray& parts) {
    if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
        for (int i = 0; i < bar->count(); ++i) {
            QJsonObject part =
                Place(QRect(bar->mapToGlobal(bar->tabRect(i).topLeft()), bar->tabRect(i).size()));
            part.insert("kind", "tab");
            part.insert("of", bar->objectName());
            part.insert("index", i);
            part.insert("text", bar->tabText(i));
            // A tab's own flag can stay set while the whole bar is disabled, so both are asked.
            part.insert("enabled", bar->isTabEnabled(i) && bar->isEnabled());
            part.insert("current", bar->currentIndex() == i);
            parts.append(part);
        }
        return;
    }
    const auto* view = qobject_cast<const QAbstractItemView*>(widget);
    if (view == nullptr || view->model() == nullptr) {
        return;
    }
    const QAbstractItemModel* model = view->model();
    const QRect inside = view->viewport()->rect();
    // The limit counts model rows, not entries made: indexes from 200 up are left out wherever the
    // view is scrolled.
    for (int row = 0; row < model->rowCount() && row < 200; ++row) {
        // Column 0 stands for the row: in a table, the place and text are those of its first cell.
        const QModelIndex index = model->index(row, 0);
        const QRect rect = view->visualRect(index);
        // Both rectangles are in viewport coordinates. In a viewport 100 high, a 20 high row at y
        // 90 is listed with its full height, though half is cut off; one at y 100 is skipped.
        if (!rect.isValid() || !inside.intersects(rect)) {
            continue;
        }
        QJsonObject part = Place(QRect(view->viewport()->mapToGlobal(rect.topLeft()), rect.size()));
        part.insert("kind", "row");
        part.insert("of", view->objectName());
        part.insert("index", row);
        part.insert("text", model->data(index).toString());
        part.insert("enabled", view->isEnabled());
        part.insert("current", view->currentIndex().row() == row);
        parts.append(part);
    }
}

// Parents come before their children in the list. A child that is a window, such as a dialog owned
// by this one, is skipped because Describe lists it as a top-level window; a hidden child is
// skipped with everything below it.
void AddShown(const QWidget* parent, QJsonArray& widgets, QJsonArray& parts) {
    for (QObject* child : parent->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget == nullptr || widget->isWindow() || !widget->isVisible()) {
            continue;
        }
        widgets.append(Entry(widget));
        AddParts(widget, parts);
        AddShown(widget, widgets, parts);
    }
}

// Milliseconds of the system's monotonic clock, which a driver on the same machine reads too.
qint64 MonotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying, so the product is 64-bit. 12 s and 345678901 ns give 12345.
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace widget_map

// An empty value counts as not set. With a null parent the caller owns the result, as TarvoMain
// does through its unique_ptr.
TWidgetMap* TWidgetMap::StartFromEnvironment(QObject* parent) {
    const char* path = std::getenv("TARVO_WIDGET_MAP");
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    return new TWidgetMap(QString::fromLocal8Bit(path), parent);
}

// The first map is written one interval after the event loop runs, not here; while the GUI thread
// is busy no map is written.
TWidgetMap::TWidgetMap(QString path, QObject* parent) : QObject(parent), mPath(std::move(path)) {
    mTimer.setInterval(widget_map::kIntervalMs);
    connect(&mTimer, &QTimer::timeout, this, &TWidgetMap::Write);
    mTimer.start();
}

QByteArray TWidgetMap::Describe(qint64 sequence) {
    QJsonArray windows;
    const QWidget* active = QApplication::activeWindow();
    const QWidget* modal = QApplication::activeModalWidget();
    const QWidget* focus = QApplication::focusWidget();
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        // The outer place includes the window manager's frame and title bar; "inner" below is the
        // client area alone.
        QJsonObject entry = widget_map::Place(window->frameGeometry());
        entry.insert("class", QString::fromLatin1(window->metaObject()->className()));
        entry.insert("name", window->objectName());
        entry.insert("title", window->windowTitle());
        entry.insert("active", window == active);
        // A modal dialog blocks other windows without changing their "enabled", so a reader needs
        // this flag to tell which window takes input.
        entry.insert("modal", window == modal);
        entry.insert("enabled", window->isEnabled());
        entry.insert("inner",
                     widget_map::Place(QRect(window->mapToGlobal(QPoint(0, 0)), window->size())));
        QJsonArray widgets;
        QJsonArray parts;
        widget_map::AddShown(window, widgets, parts);
        entry.insert("widgets", widgets);
        entry.insert("parts", parts);
        windows.append(entry);
    }
    QJsonObject map{
        {"sequence", sequence}, {"monotonic_ms", widget_map::MonotonicMs()}, {"windows", windows}};
    if (focus != nullptr) {
        map.insert("focus", widget_map::Entry(focus));
    }
    return QJsonDocument(map).toJson(QJsonDocument::Compact);
}

// A failed open leaves the previous map and the number as they were, and the next tick tries
// again. A failed commit also keeps the old file but has used a number, so a reader may see 6
// followed by 8.
void TWidgetMap::Write() {
    QSaveFile file(mPath);
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    file.write(Describe(++mSequence));
    file.commit();
}
