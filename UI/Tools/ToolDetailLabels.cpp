#include "UI/Tools/ToolDetailLabels.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <array>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// The names' font sizes, largest first: a name takes the largest in which it finds room.
constexpr std::array<int, 4> kNameSizes = {11, 10, 9, 8};
constexpr int kGap = 1;
// The room a name keeps beside another control on its row.
constexpr int kClearance = 7;

QLabel* LabelFor(QLineEdit* box, std::vector<QLabel*>& labels) {
    const QString name = NToolDetailLabels::NameOf(box);
    for (QLabel* label : labels) {
        if (label->objectName() == name) {
            return label;
        }
    }
    auto* label = new QLabel(box->parentWidget());
    label->setObjectName(name);
    label->setStyleSheet("color: #404040;");
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    labels.push_back(label);
    return label;
}

// The places a name of `size` may take beside `box`, nearest first: over it and under it (from
// its left edge, ending at its right edge, centred, then shifted along), then left and right of
// it (level with it, then a little higher or lower).
std::vector<QRect> Candidates(const QRect& box, const QSize& size) {
    std::vector<QRect> places;
    const int over = box.top() - size.height() - kGap;
    const int under = box.bottom() + 1 + kGap;
    const int alignedRight = box.right() + 1 - size.width();
    const int centred = box.left() + (box.width() - size.width()) / 2;
    for (const int shift : {0, 20, -20, 40, -40, 60, -60}) {
        for (const int top : {over, under}) {
            for (const int left : {box.left(), alignedRight, centred}) {
                places.emplace_back(QPoint(left + shift, top), size);
            }
        }
    }
    const int middle = box.top() + (box.height() - size.height()) / 2;
    for (const int shift : {0, -14, 14}) {
        places.emplace_back(QPoint(box.left() - size.width() - 2 * kGap, middle + shift), size);
        places.emplace_back(QPoint(box.right() + 1 + 2 * kGap, middle + shift), size);
    }
    return places;
}

}  // namespace

namespace NToolDetailLabels {

QString NameOf(const QLineEdit* box) {
    return box->objectName() + "Label";
}

void Place(const std::vector<std::pair<QLineEdit*, QString>>& boxes, const QRect& area,
           const std::vector<const QWidget*>& keepClear, std::vector<QLabel*>& labels) {
    std::vector<QRect> taken;
    for (const auto& [box, text] : boxes) {
        if (box->isVisibleTo(box->parentWidget())) {
            taken.push_back(box->geometry());
        }
    }
    for (const QWidget* control : keepClear) {
        if (control != nullptr && control->isVisibleTo(control->parentWidget())) {
            taken.push_back(control->geometry());
        }
    }
    // A name keeps a few pixels from what stands beside it on its row, and never leaves the
    // drawing's area.
    // Its own box it only keeps from overlapping.
    const auto conflicts = [&](const QRect& place, const QRect& own) {
        int count = area.contains(place) ? 0 : 100;
        for (const QRect& other : taken) {
            const QRect kept =
                other == own ? other : other.adjusted(-kClearance, -1, kClearance, 1);
            count += place.intersects(kept) ? 1 : 0;
        }
        return count;
    };
    for (const auto& [box, text] : boxes) {
        QLabel* label = LabelFor(box, labels);
        const bool shown = box->isVisibleTo(box->parentWidget()) && !text.isEmpty();
        label->setVisible(shown);
        if (!shown) {
            continue;
        }
        QRect best;
        int bestConflicts = std::numeric_limits<int>::max();
        QFont bestFont;
        QString bestText = text;
        // One line, else two: a long name broken at its blank nearest the middle.
        QStringList forms{text};
        const int middle = static_cast<int>(text.size()) / 2;
        int split = -1;
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == ' ' && (split < 0 || std::abs(i - middle) < std::abs(split - middle))) {
                split = i;
            }
        }
        if (split > 0) {
            forms << text.left(split) + '\n' + text.mid(split + 1);
        }
        for (const int pixels : kNameSizes) {
            QFont font = box->font();
            font.setPixelSize(pixels);
            const QFontMetrics metrics(font);
            for (const QString& form : forms) {
                const QRect bounds =
                    metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, form);
                const QSize size(bounds.width() + 2, bounds.height());
                for (const QRect& place : Candidates(box->geometry(), size)) {
                    const int count = conflicts(place, box->geometry());
                    if (count < bestConflicts) {
                        best = place;
                        bestConflicts = count;
                        bestFont = font;
                        bestText = form;
                    }
                }
                if (bestConflicts == 0) {
                    break;
                }
            }
            if (bestConflicts == 0) {
                break;
            }
        }
        label->setText(bestText);
        label->setFont(bestFont);
        label->setGeometry(best);
        label->raise();
        taken.push_back(best);
    }
}

}  // namespace NToolDetailLabels
