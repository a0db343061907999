#pragma once
// The layout check of a form or dialog: every control that shows lies inside its window and
// inside the widget that holds it, clear of the status bar and of the keypad (which stays whole),
// and every text fits its control in the control's font as Qt measures it (QFontMetrics). The
// check reads the texts the controls carry now, so a test that has translated a form into a
// language checks it in that language.
//
//   const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(form);
//   QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
//
// What a finding names: the control's object name (or its class and text when it has none) and
// what is wrong, with the sizes in pixels. A grid's cells and its shown headings are checked as
// controls of their own: each text fits the cell (both cells of a span) as the grid draws it.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace uitest {

struct TLayoutFinding {
    std::string control;
    std::string problem;
};

struct TLayoutOptions {
    // Controls that others must leave whole (the status bar and the keypad are found by
    // themselves: every QStatusBar, and the frame named "Keypad").
    std::vector<const QWidget*> whole;
};

namespace layoutdetail {

inline std::string NameOf(const QWidget* w) {
    if (!w->objectName().isEmpty()) {
        return w->objectName().toStdString();
    }
    std::string name = w->metaObject()->className();
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        text = button->text();
    } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
        text = label->text();
    } else if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
        text = box->title();
    }
    if (!text.isEmpty()) {
        name += " \"" + text.toStdString() + "\"";
    }
    const QWidget* parent = w->parentWidget();
    if (parent != nullptr && !w->isWindow()) {
        name += " in " + NameOf(parent);
    }
    return name;
}

inline std::string Size(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// The rectangle of w in the coordinates of its window.
inline QRect InWindow(const QWidget* w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

inline bool IsInside(const QWidget* w, const QWidget* outer) {
    for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        if (p == outer) {
            return true;
        }
    }
    return false;
}

// The width and height a text needs in w's font (several lines when it holds line breaks).
inline QSize TextSize(const QWidget* w, const QString& text) {
    const QFontMetrics metrics(w->font());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, text);
    return QSize(bounds.width(), bounds.height());
}

// The child of the window that holds w (w itself when the window holds it).
inline const QWidget* TopOf(const QWidget* w, const QWidget& window) {
    while (w->parentWidget() != nullptr && w->parentWidget() != &window) {
        w = w->parentWidget();
    }
    return w;
}

// Whether a lies above b among their parent's children (the later child is drawn over the
// earlier one and takes the touches there).
inline bool IsAbove(const QWidget* a, const QWidget* b) {
    if (a->parentWidget() != b->parentWidget() || a->parentWidget() == nullptr) {
        return false;
    }
    const QObjectList& children = a->parentWidget()->children();
    return children.indexOf(const_cast<QWidget*>(a)) > children.indexOf(const_cast<QWidget*>(b));
}

// What the operator reads or touches: buttons, edits, lists and labels with a text.
inline bool IsControl(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        return !label->text().isEmpty();
    }
    return qobject_cast<const QAbstractButton*>(w) != nullptr ||
           qobject_cast<const QLineEdit*>(w) != nullptr ||
           qobject_cast<const QComboBox*>(w) != nullptr ||
           qobject_cast<const QTextEdit*>(w) != nullptr;
}

inline void CheckCells(const QTableView* grid, std::vector<TLayoutFinding>& findings);

inline void CheckText(const QWidget* w, std::vector<TLayoutFinding>& findings) {
    const QStyle* style = w->style();
    auto fits = [&](const QString& text, int width, int height, const char* what) {
        if (text.isEmpty()) {
            return;
        }
        const QSize need = TextSize(w, text);
        if (need.width() > width || need.height() > height) {
            findings.push_back({NameOf(w), std::string(what) + " \"" + text.toStdString() +
                                               "\" needs " + Size(need.width(), need.height()) +
                                               ", has " + Size(width, height)});
        }
    };
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            return;
        }
        const QRect area = label->contentsRect();
        const int indent = label->indent() > 0 ? label->indent() : 0;
        if (label->wordWrap()) {
            const QFontMetrics metrics(label->font());
            const QRect bounds = metrics.boundingRect(QRect(0, 0, area.width() - indent, 100000),
                                                      Qt::TextWordWrap, label->text());
            if (bounds.height() > area.height() || bounds.width() > area.width() - indent) {
                findings.push_back({NameOf(w), "text \"" + label->text().toStdString() +
                                                   "\" wraps to " +
                                                   Size(bounds.width(), bounds.height()) +
                                                   ", has " + Size(area.width(), area.height())});
            }
            return;
        }
        fits(label->text(), area.width() - indent, area.height(), "text");
    } else if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
        const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w);
        const int spacing = style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
        fits(box->text(), box->width() - indicator - spacing, box->height(), "text");
    } else if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
        const int indicator = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w);
        const int spacing = style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
        fits(radio->text(), radio->width() - indicator - spacing, radio->height(), "text");
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
        int width = button->width() - 2 * margin - 2 * frame;
        if (!button->icon().isNull()) {
            width -= button->iconSize().width() + 4;
        }
        fits(button->text(), width, button->height() - 2 * frame, "text");
    } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
        // The title sits on the frame, indented on both sides.
        fits(group->title(), group->width() - 16, group->height(), "title");
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        if (edit->echoMode() != QLineEdit::Normal) {
            return;
        }
        const QMargins margins = edit->textMargins();
        // The line edit keeps 2 pixels beside its text on each side, inside its frame.
        const int width = edit->width() - 2 * frame - 4 - margins.left() - margins.right();
        fits(edit->text(), width, edit->height() - 2 * frame, "text");
    } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        // The drop-down arrow takes the width of a scroll bar.
        const int arrow = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
        const int width = combo->width() - 2 * frame - 4 - arrow;
        for (int i = 0; i < combo->count(); ++i) {
            fits(combo->itemText(i), width, combo->height() - 2 * frame, "entry");
        }
    } else if (const auto* grid = qobject_cast<const QTableView*>(w)) {
        CheckCells(grid, findings);
    } else if (const auto* rich = qobject_cast<const QTextEdit*>(w)) {
        const QWidget* viewport = rich->viewport();
        QTextDocument* document = rich->document();
        const QString text = document->toPlainText();
        if (text.isEmpty()) {
            return;
        }
        // Laid out at the viewport's width: a line that does not fit wraps below it.
        const QSizeF size = document->size();
        if (size.height() > viewport->height() + 0.5 || size.width() > viewport->width() + 0.5) {
            findings.push_back({NameOf(w), "text \"" + text.toStdString() + "\" needs " +
                                               Size(static_cast<int>(size.width() + 0.5),
                                                    static_cast<int>(size.height() + 0.5)) +
                                               ", has " +
                                               Size(viewport->width(), viewport->height())});
        }
    }
}

// The text of every cell of a grid, and of every heading it shows, fits its cell: the item's
// font (else the grid's), less the frame the cell keeps on both sides of its text and the
// room a check box or picture takes beside it; a grid that wraps its texts wraps them at the
// cell's width.
inline void CheckCells(const QTableView* grid, std::vector<TLayoutFinding>& findings) {
    const QAbstractItemModel* model = grid->model();
    if (model == nullptr) {
        return;
    }
    const QStyle* style = grid->style();
    // The item view's delegate keeps the focus frame's margin and a pixel on each side.
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    const auto fits = [&](const std::string& where, const QString& text, const QFont& font,
                          int width, int height, bool wrap) {
        if (text.isEmpty()) {
            return;
        }
        const QFontMetrics metrics(font);
        const QRect bounds =
            metrics.boundingRect(QRect(0, 0, wrap ? std::max(width, 1) : 100000, 100000),
                                 Qt::AlignLeft | (wrap ? Qt::TextWordWrap : 0), text);
        if (bounds.width() > width || bounds.height() > height) {
            findings.push_back({where, "text \"" + text.toStdString() + "\" needs " +
                                           Size(bounds.width(), bounds.height()) + ", has " +
                                           Size(width, height)});
        }
    };
    const std::string name = NameOf(grid);
    for (int row = 0; row < model->rowCount(); ++row) {
        if (grid->isRowHidden(row)) {
            continue;
        }
        for (int column = 0; column < model->columnCount(); ++column) {
            if (grid->isColumnHidden(column)) {
                continue;
            }
            // A span is checked once, at its first cell, over all its width and height.
            const QModelIndex index = model->index(row, column);
            const QRect cell = grid->visualRect(index);
            if (cell.left() != grid->columnViewportPosition(column) ||
                cell.top() != grid->rowViewportPosition(row)) {
                continue;
            }
            const QString text = model->data(index, Qt::DisplayRole).toString();
            if (text.isEmpty()) {
                continue;
            }
            // The grid line takes a pixel of each cell.
            int width = cell.width() - (grid->showGrid() ? 1 : 0);
            const int height = cell.height() - (grid->showGrid() ? 1 : 0);
            width -= margin;
            if (model->data(index, Qt::CheckStateRole).isValid()) {
                width -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, grid) + margin;
            }
            if (model->data(index, Qt::DecorationRole).isValid()) {
                width -= grid->iconSize().width() + margin;
            }
            const QVariant font = model->data(index, Qt::FontRole);
            fits(name + " cell " + std::to_string(row) + "," + std::to_string(column), text,
                 font.isValid() ? font.value<QFont>().resolve(grid->font()) : grid->font(), width,
                 height, grid->wordWrap());
        }
    }
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        const QHeaderView* header =
            orientation == Qt::Horizontal ? grid->horizontalHeader() : grid->verticalHeader();
        if (header == nullptr || header->isHidden()) {
            continue;
        }
        const int count = orientation == Qt::Horizontal ? model->columnCount() : model->rowCount();
        for (int section = 0; section < count; ++section) {
            if (header->isSectionHidden(section)) {
                continue;
            }
            const QString text = model->headerData(section, orientation).toString();
            const int headerMargin =
                2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const int size = header->sectionSize(section);
            fits(name + " heading " + std::to_string(section), text, header->font(),
                 orientation == Qt::Horizontal ? size - headerMargin
                                               : header->width() - headerMargin,
                 orientation == Qt::Horizontal ? header->height() : size, false);
        }
    }
}

}  // namespace layoutdetail

// Every finding of the window and the controls it shows. Hidden controls are passed over (a
// test that shows a panel checks it again).
inline std::vector<TLayoutFinding> CheckLayout(const QWidget& window,
                                               const TLayoutOptions& options = {}) {
    using namespace layoutdetail;
    std::vector<TLayoutFinding> findings;
    const QRect windowArea = window.rect();
    std::vector<const QWidget*> whole = options.whole;
    const QList<QWidget*> all = window.findChildren<QWidget*>();
    for (const QWidget* w : all) {
        if (!w->isVisibleTo(&window) || w->isWindow()) {
            continue;
        }
        if (qobject_cast<const QStatusBar*>(w) != nullptr || w->objectName() == "Keypad") {
            whole.push_back(w);
        }
    }
    for (const QWidget* w : all) {
        // Windows of their own (a popup, a dialog made with this owner) are checked as such.
        if (w->isWindow() || w->window() != &window || !w->isVisibleTo(&window)) {
            continue;
        }
        const QRect area = InWindow(w);
        if (!windowArea.contains(area)) {
            findings.push_back(
                {NameOf(w), "reaches past the window: " + std::to_string(area.left()) + "," +
                                std::to_string(area.top()) + " " +
                                Size(area.width(), area.height()) + " in " +
                                Size(windowArea.width(), windowArea.height())});
        } else if (const QWidget* parent = w->parentWidget();
                   parent != nullptr && parent != &window &&
                   !QRect(QPoint(0, 0), parent->size()).contains(w->geometry())) {
            // Scroll areas and the like show part of a larger child on purpose.
            const bool scrolled = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
            if (!scrolled && parent->objectName() != "qt_scrollarea_viewport") {
                findings.push_back(
                    {NameOf(w), "cut by " + NameOf(parent) + ": " + std::to_string(w->x()) + "," +
                                    std::to_string(w->y()) + " " + Size(w->width(), w->height()) +
                                    " in " + Size(parent->width(), parent->height())});
            }
        }
        // The status bar and the keypad stay whole: what lies above them takes their touches
        // and hides them, a control below them is hidden by them.
        for (const QWidget* kept : whole) {
            if (kept == w || IsInside(kept, w) || IsInside(w, kept)) {
                continue;
            }
            const QRect common = area.intersected(InWindow(kept));
            if (common.isEmpty()) {
                continue;
            }
            const QWidget* keptTop = TopOf(kept, window);
            if (w->parentWidget() == &window && IsAbove(w, keptTop)) {
                findings.push_back({NameOf(w), "lies over " + NameOf(kept) + " over " +
                                                   Size(common.width(), common.height())});
            } else if (IsControl(w) && !IsAbove(TopOf(w, window), keptTop)) {
                findings.push_back({NameOf(w), "lies under " + NameOf(kept) + " over " +
                                                   Size(common.width(), common.height())});
            }
        }
        CheckText(w, findings);
    }
    // Two controls side by side in one holder never lie over each other.
    for (const QWidget* w : all) {
        if (!IsControl(w) || w->window() != &window || !w->isVisibleTo(&window)) {
            continue;
        }
        for (const QObject* sibling : w->parentWidget()->children()) {
            const auto* other = qobject_cast<const QWidget*>(sibling);
            if (other == nullptr || other == w || !IsControl(other) ||
                !other->isVisibleTo(&window) || NameOf(other) <= NameOf(w)) {
                continue;
            }
            if (w->geometry().intersects(other->geometry())) {
                const QRect common = w->geometry().intersected(other->geometry());
                findings.push_back({NameOf(w), "overlaps " + NameOf(other) + " over " +
                                                   Size(common.width(), common.height())});
            }
        }
    }
    // A label's text keeps clear of the check box beside it (the box draws its square at its
    // left edge): a left-aligned one-line text that ends less than a few pixels before a check
    // box or radio button on its row, or before another name, runs into it.
    for (const QWidget* w : all) {
        const auto* label = qobject_cast<const QLabel*>(w);
        if (label == nullptr || !IsControl(w) || w->window() != &window ||
            !w->isVisibleTo(&window) || label->wordWrap() ||
            (label->alignment() & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) != 0 ||
            label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            continue;
        }
        const int indent = label->indent() > 0 ? label->indent() : 0;
        const int textEnd = label->x() + label->contentsRect().left() + indent +
                            TextSize(label, label->text()).width();
        for (const QObject* sibling : w->parentWidget()->children()) {
            const auto* other = qobject_cast<const QWidget*>(sibling);
            const bool square = qobject_cast<const QCheckBox*>(other) != nullptr ||
                                qobject_cast<const QRadioButton*>(other) != nullptr;
            if (other == nullptr || other == w || !IsControl(other) ||
                (!square && qobject_cast<const QLabel*>(other) == nullptr) ||
                !other->isVisibleTo(&window) || other->x() < label->x() + label->width() - 2 ||
                other->y() >= label->y() + label->height() ||
                other->y() + other->height() <= label->y()) {
                continue;
            }
            constexpr int kClearance = 6;
            if (other->x() - textEnd < kClearance) {
                findings.push_back(
                    {NameOf(w), "text \"" + label->text().toStdString() + "\" runs into " +
                                    NameOf(other) + ": " + std::to_string(other->x() - textEnd) +
                                    " px apart, needs " + std::to_string(kClearance)});
            }
        }
    }
    return findings;
}

// The findings of texts that take turns in one place (the hints of a form's rows in its hint
// panel): `show` puts each text there, and the window's findings that name it are kept.
inline std::vector<TLayoutFinding> CheckShownTexts(const QWidget& window,
                                                   const std::function<void(const QString&)>& show,
                                                   const std::vector<QString>& texts) {
    std::vector<TLayoutFinding> findings;
    for (const QString& text : texts) {
        show(text);
        for (const TLayoutFinding& finding : CheckLayout(window)) {
            // The text in what is wrong, or in the name of the control that holds it.
            const std::string quoted = "\"" + text.toStdString() + "\"";
            if (finding.problem.find(quoted) != std::string::npos ||
                finding.control.find(quoted) != std::string::npos) {
                findings.push_back(finding);
            }
        }
    }
    return findings;
}

inline std::string DescribeLayout(const std::vector<TLayoutFinding>& findings) {
    std::string text = std::to_string(findings.size()) + " layout findings";
    for (const TLayoutFinding& finding : findings) {
        text += "\n  " + finding.control + ": " + finding.problem;
    }
    return text;
}

}  // namespace uitest
