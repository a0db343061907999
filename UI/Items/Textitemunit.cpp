/*
 * Gives text items their row in the translation sheet and their translated text, and provides the
 * helpers that read, set and fit captions on Qt controls. Export writes a row per item, import
 * finds it again by key, and translation falls back to English when the found text cannot be used.
 * Fitting measures the text against the room the control draws it in and steps the font down to a
 * lower limit; labels may also wrap. The font a control had before its first fit is kept as a
 * property of the control, and each later fit starts from that font, so repeated fits do not
 * shrink the text further. The editing state is held in the control's palette, not in a separate
 * flag.
 */
#include "UI/Items/Textitemunit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <algorithm>
#include <vector>

#include "UI/Files/Workbook.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "src/utils/core/NSafeFormat.h"

namespace {

// Writing and reading share these columns, so changing one makes sheets already exported
// unreadable in that column.
constexpr int kKeyColumn = 1;
constexpr int kWidthColumn = 2;
constexpr int kHeightColumn = 3;
constexpr int kEnglishColumn = 4;
constexpr int kTranslationColumn = 5;

// The tab widget a page belongs to, or none.
QTabWidget* TabOf(const QWidget* page) {
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent, not its parent.
    const QWidget* stack = page != nullptr ? page->parentWidget() : nullptr;
    if (stack == nullptr || qobject_cast<const QStackedWidget*>(stack) == nullptr) {
        return nullptr;
    }
    return qobject_cast<QTabWidget*>(stack->parentWidget());
}

}  // namespace

CTextItem::~CTextItem() = default;

void CTextItem::WriteSheetRow(CLanguage& language, int row, const QString& english,
                              const QString& translation) {
    TWorksheet* sheet = language.GetCells();
    if (sheet == nullptr) {
        return;
    }
    sheet->SetText(row, kKeyColumn, mKey);
    sheet->SetNumber(row, kWidthColumn, mWidth);
    sheet->SetNumber(row, kHeightColumn, mHeight);
    sheet->SetText(row, kEnglishColumn, english.toStdString());
    sheet->SetText(row, kTranslationColumn, translation.toStdString());
    language.NameCell(row, kTranslationColumn, mKey);
}

// Looks for the item's key from `row` down, and once more from row 2 after the first empty key
// cell. On a match `row` is left on the matching row, so the next item of a sheet in export order
// is found one step further. Without a match `english` keeps its value and `translation` is empty.
void CTextItem::ReadSheetRow(CLanguage& language, int& row, QString& english,
                             QString& translation) {
    translation.clear();
    TWorksheet* sheet = language.GetCells();
    if (sheet == nullptr) {
        return;
    }
    const int start = row;
    int i = row;
    bool wrapped = false;
    for (;;) {
        const std::string cell = sheet->GetText(i, kKeyColumn);
        if (cell == mKey) {
            english = QString::fromStdString(sheet->GetText(i, kEnglishColumn));
            translation = QString::fromStdString(sheet->GetText(i, kTranslationColumn));
            break;
        }
        ++i;
        // An empty key cell marks the end of the list. With the search starting at row 5, the key
        // in row 3 and row 7 empty, rows 5, 6 and 7 are read, then 2 and 3. A second empty cell,
        // or coming back to the start, ends the search.
        if (cell.empty()) {
            if (wrapped) {
                break;
            }
            wrapped = true;
            i = 2;
        } else if (wrapped && i == start) {
            break;
        }
    }
    row = i;
}

void CTextItem::StandardExport(CLanguage& language, int& row, const QString& sheetEnglish,
                               const QString& translation) {
    WriteSheetRow(language, row, sheetEnglish, translation);
    // The row advances even when there is no sheet to write to.
    ++row;
}

void CTextItem::StandardImport(CLanguage& language, int& row, const QString& english,
                               QString& sheetEnglish, QString& translation) {
    ReadSheetRow(language, row, sheetEnglish, translation);
    // A translation belongs to the English it was made from. If the sheet says "Feed speed" and
    // the program now says "Feed rate", the sheet's translation is dropped and the new English is
    // kept for the next export.
    if (english != sheetEnglish) {
        sheetEnglish = english;
        translation.clear();
    }
}

QString CTextItem::StandardTranslate(const TLookup& lookup, const QString& sheetEnglish,
                                     QString& translation) const {
    const std::string text = lookup(mSection, mKey);
    // Kept for the caller even when the English text is returned below because the conversions
    // differ.
    translation = QString::fromStdString(text);
    if (translation.isEmpty()) {
        return sheetEnglish;
    }
    // A translated format is filled with the English text's values: one whose conversions
    // differ would print the wrong values, so its English text stands in.
    if (!NUtils::KeepsConversionsOf(text, sheetEnglish.toStdString())) {
        return sheetEnglish;
    }
    return translation;
}

void CValueItem::TakeControl(QWidget* control) {
    if (control == nullptr) {
        return;
    }
    mWidth = control->width();
    mHeight = control->height();
    // A line edit would otherwise show the text cursor, though it cannot be typed into with Qt's
    // own input.
    control->setCursor(Qt::ArrowCursor);
    control->setFocusPolicy(Qt::NoFocus);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setReadOnly(true);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        rich->setReadOnly(true);
    }
}

// Returns true for the help key even without a help box, so that callers stop there and do not
// treat it as typing.
bool CValueItem::HelpKey(uint16_t key, CHelpBox* help) {
    if (key != NKeyCode::Help) {
        return false;
    }
    if (help != nullptr) {
        help->ShowDefault();
    }
    return true;
}

namespace NControls {

QString CaptionOf(const QWidget* control) {
    if (control == nullptr) {
        return QString();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(control)) {
        return box->title();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return edit->text();
    }
    if (const auto* rich = qobject_cast<const QTextEdit*>(control)) {
        return rich->toPlainText();
    }
    // Reached only by a control of none of the kinds above: a group box used as a tab page gives
    // its own title, not the tab's.
    if (const QTabWidget* tabs = TabOf(control)) {
        return tabs->tabText(tabs->indexOf(const_cast<QWidget*>(control)));
    }
    return control->windowTitle();
}

// Tests the kinds in the same order as CaptionOf, so both work on the same text of a control. For
// labels without a buddy and for window titles "V&&U" is stored as "V&U", which is also what
// CaptionOf then returns.
void SetCaption(QWidget* control, const QString& caption) {
    if (control == nullptr) {
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(caption);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        // A caption writes "&&" for one ampersand; a label without a buddy shows its text as it is.
        label->setText(label->buddy() == nullptr ? QString(caption).replace("&&", "&") : caption);
    } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
        box->setTitle(caption);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(caption);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        rich->setPlainText(caption);
    } else if (QTabWidget* tabs = TabOf(control)) {
        tabs->setTabText(tabs->indexOf(control), caption);
    } else {
        control->setWindowTitle(QString(caption).replace("&&", "&"));
    }
}

namespace {

// The font a control had before a caption was fitted to it (an empty font when it took its
// parent's), and whether a label wrapped its text then.
constexpr const char* kOwnFont = "captionOwnFont";
constexpr const char* kOwnWordWrap = "captionOwnWordWrap";

// Does nothing for a control that was never fitted. Setting the stored empty font makes the
// control take its parent's font again.
void RestoreOwnFont(QWidget* control) {
    const QVariant own = control->property(kOwnFont);
    if (own.isValid()) {
        control->setFont(own.value<QFont>());
    }
}

void SetFittedFont(QWidget* control, const QFont& font) {
    // Only the first fit records the font. Recording again would store an already reduced font as
    // the control's own, and each fit would then start smaller.
    if (!control->property(kOwnFont).isValid()) {
        control->setProperty(kOwnFont,
                             control->testAttribute(Qt::WA_SetFont) ? control->font() : QFont());
    }
    control->setFont(font);
}

// The font a point (a pixel for a font sized in pixels) smaller; false when it already has two
// thirds of the size of `base`, or 8 points (10 pixels).
bool MakeSmaller(QFont& font, const QFont& base) {
    // Two thirds are rounded up: a base of 15 points gives (30 + 2) / 3 = 10, so the font goes
    // down to 10 and stops. A base of 8 points is not reduced at all. Fonts sized in pixels report
    // a point size of -1 and go to the next branch.
    if (base.pointSize() > 0) {
        if (font.pointSize() - 1 < std::max((base.pointSize() * 2 + 2) / 3, 8)) {
            return false;
        }
        font.setPointSize(font.pointSize() - 1);
        return true;
    }
    if (base.pixelSize() > 0) {
        if (font.pixelSize() - 1 < std::max((base.pixelSize() * 2 + 2) / 3, 10)) {
            return false;
        }
        font.setPixelSize(font.pixelSize() - 1);
        return true;
    }
    // A font with neither size ends the callers' loops here.
    return false;
}

// Whether `text` in `font` fits `room`, on the lines it holds or wrapped at its blanks.
bool TextFits(const QFont& font, const QString& text, const QSize& room, bool wrap) {
    const QFontMetrics metrics(font);
    // The huge height, and without wrapping the huge width, let the text take the size it needs,
    // which is then compared with the room. A single word wider than the room fails even when
    // wrapped.
    const QRect bounds =
        wrap ? metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text)
             : metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, text);
    return bounds.width() <= room.width() && bounds.height() <= room.height();
}

// The room a button draws its caption in: inside its frame and margins, beside its icon or its
// check box's indicator.
QSize CaptionRoom(const QAbstractButton* button) {
    const QStyle* style = button->style();
    if (qobject_cast<const QCheckBox*>(button) != nullptr) {
        return {button->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) -
                    style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button),
                button->height()};
    }
    if (qobject_cast<const QRadioButton*>(button) != nullptr) {
        return {button->width() -
                    style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) -
                    style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button),
                button->height()};
    }
    // A push button 100 by 30 with a margin of 4, a frame of 2 and an icon 16 wide leaves 100 - 8
    // - 4 - 20 = 68 by 26.
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    int width = button->width() - 2 * margin - 2 * frame;
    if (!button->icon().isNull()) {
        width -= button->iconSize().width() + 4;
    }
    return {width, button->height() - 2 * frame};
}

// A caption broken into lines at its blanks so that each line fits `width` in `metrics`; a word
// too wide breaks after its hyphens.
QString WrappedCaption(const QString& caption, const QFontMetrics& metrics, int width) {
    // Each piece with whether a blank stood before it.
    std::vector<std::pair<QString, bool>> pieces;
    bool ideographic = false;
    // simplified() turns line breaks into blanks, so breaks already in the caption do not fix
    // where the new lines end.
    for (const QString& word : caption.simplified().split(' ', Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) <= width) {
            pieces.emplace_back(word, true);
            continue;
        }
        if (!word.contains('-')) {
            // Chinese and Japanese break between any two characters; other words stay whole.
            const bool chinese = std::any_of(word.begin(), word.end(), [](QChar c) {
                return c.script() == QChar::Script_Han || c.script() == QChar::Script_Hiragana ||
                       c.script() == QChar::Script_Katakana;
            });
            if (!chinese) {
                // Such a word becomes a line of its own that is wider than `width`; the caller
                // finds that it does not fit and tries a smaller font.
                pieces.emplace_back(word, true);
                continue;
            }
            ideographic = true;
            // Closing punctuation never starts a line: it stays with the character before it.
            // Latin letters, digits and signs between the characters ("V&&U") stay one word.
            const QString closing = QString::fromUtf8("、。，：；！？）」』");
            const auto isIdeograph = [](QChar c) {
                return c.script() == QChar::Script_Han || c.script() == QChar::Script_Hiragana ||
                       c.script() == QChar::Script_Katakana;
            };
            bool first = true;
            QChar previous;
            for (const QChar c : word) {
                // In "V&&U軸" the first four characters gather into the piece "V&&U" and 軸 starts a
                // new one. After closing punctuation a Latin letter may start a piece: "尺、X" gives
                // "尺、" and "X".
                const bool sameRun = !first && !isIdeograph(c) && !isIdeograph(previous) &&
                                     !closing.contains(previous);
                previous = c;
                if (!first && (closing.contains(c) || sameRun)) {
                    pieces.back().first += c;
                    continue;
                }
                // Only the word's first piece is marked as following a blank, so pieces joined on
                // a line get no blanks between them.
                pieces.emplace_back(QString(c), first);
                first = false;
            }
            continue;
        }
        bool first = true;
        for (const QString& part : word.split('-')) {
            pieces.emplace_back(part, first);
            first = false;
        }
        // split() removed the hyphens; walking back to the word's first piece puts one on each
        // piece that another follows. "X-Y-Z" becomes "X-", "Y-" and "Z".
        for (size_t i = pieces.size() - 1; i > 0 && !pieces[i].second; --i) {
            pieces[i - 1].first += '-';
        }
    }
    // Fills lines greedily: a piece joins the current line if the result fits `room`, else it
    // starts a new one. A piece wider than `room` still gets a line, so no text is lost.
    const auto filled = [&pieces, &metrics](int room) {
        QStringList lines;
        for (const auto& [piece, blank] : pieces) {
            const QString joined =
                lines.isEmpty() ? QString() : lines.back() + (blank ? " " : "") + piece;
            if (!lines.isEmpty() && metrics.horizontalAdvance(joined) <= room) {
                lines.back() = joined;
            } else {
                lines.push_back(piece);
            }
        }
        return lines;
    };
    QStringList lines = filled(width);
    // Broken between its characters, a Chinese caption takes lines as even as the room allows:
    // filled line by line it could leave one character alone on its last line ("校正工具尺"
    // over "寸"). Filled in the narrowest room that gives no more lines, its lines are as long
    // as they must be (two lines of three there).
    if (ideographic && lines.size() > 1) {
        int low = 1;
        int high = width;
        // `high` is at each step a room that gives no more lines than the first filling, so the
        // last value can be used directly. If five of six equal characters fit, the search settles
        // on the width of three.
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (filled(middle).size() <= lines.size()) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        lines = filled(high);
    }
    return lines.join('\n');
}

void FitLabel(QLabel* label) {
    // The label's own font and wrapping come back first, so a shorter text set since the last fit
    // can return to full size.
    RestoreOwnFont(label);
    const QVariant ownWrap = label->property(kOwnWordWrap);
    if (ownWrap.isValid()) {
        label->setWordWrap(ownWrap.toBool());
    }
    const QString text = label->text();
    // Plain font metrics would measure the markup of rich text as characters, so such a label
    // keeps its own font.
    if (text.isEmpty() || label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        return;
    }
    const QRect area = label->contentsRect();
    // QLabel reports a negative indent when none is set; it counts as 0 here.
    const QSize room(area.width() - std::max(label->indent(), 0), area.height());
    const QFont base = label->font();
    const bool wraps = label->wordWrap();
    if (TextFits(base, text, room, wraps)) {
        return;
    }
    // Tests one font and wrapping and applies them only if the text fits. The label's own wrapping
    // is recorded just when it changes, and `wraps` was read after the restore, so a fitted state
    // is not mistaken for the label's own.
    const auto fitted = [&](const QFont& font, bool wrap) {
        if (!TextFits(font, text, room, wrap)) {
            return false;
        }
        if (wrap != wraps) {
            label->setProperty(kOwnWordWrap, wraps);
            label->setWordWrap(wrap);
        }
        if (font != base) {
            SetFittedFont(label, font);
        }
        return true;
    };
    // Wrapped in its own font where the label is tall enough, else a little smaller.
    QFont font = base;
    if (fitted(font, true)) {
        return;
    }
    // Each size is tried with the label's own wrapping before being wrapped, which keeps the
    // layout when a smaller font alone is enough.
    while (MakeSmaller(font, base)) {
        if (fitted(font, wraps) || fitted(font, true)) {
            return;
        }
    }
    // Nothing fitted: the label gets the smallest font and keeps its own wrapping, and some of the
    // text may not show.
    SetFittedFont(label, font);
}

// A group box's title wider than the box, which indents it on both sides, in a smaller font; the
// controls in the box keep the box's own font.
void FitTitle(QGroupBox* box) {
    RestoreOwnFont(box);
    const QFont base = box->font();
    const QFont font = FontToFit(base, {box->title()}, QSize(box->width() - 16, box->height()));
    if (font == base) {
        return;
    }
    // Children without a font of their own inherit the box's, so they are given the base font
    // before the box gets the smaller one. Children that already have a font are left alone.
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->testAttribute(Qt::WA_SetFont)) {
            child->setFont(base);
        }
    }
    SetFittedFont(box, font);
}

}  // namespace

// For a text of several lines this is the width of the widest one.
int TextWidth(const QFont& font, const QString& text) {
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, text)
        .width();
}

bool CaptionFits(const QAbstractButton* button) {
    return button == nullptr ||
           TextFits(button->font(), button->text(), CaptionRoom(button), false);
}

// Tries to fit the caption in `place` first and widens the button only by what is still lacking in
// the reduced font, up to `most`. The opposite edge stays put: a button at x 50, 100 wide, lacking
// 30 with `most` 20 and widened to the left, ends at x 30, 120 wide.
void FitCaptionAt(QAbstractButton* button, const QRect& place, TWidenTo side, int most) {
    if (button == nullptr) {
        return;
    }
    button->setGeometry(place);
    FitCaption(button);
    const int lacking = TextWidth(button->font(), button->text()) - CaptionRoom(button).width();
    if (lacking <= 0) {
        return;
    }
    const int wider = std::min(lacking, most);
    button->setGeometry(side == TWidenTo::Left ? place.adjusted(-wider, 0, 0, 0)
                                               : place.adjusted(0, 0, wider, 0));
    // Fitted again from its own font, since the wider button may allow a larger size than the
    // first fit chose.
    FitCaption(button);
}

// Replaces the button's text with one broken into lines. `margin` narrows only the width used for
// breaking; whether the result fits is judged against the room the button draws in.
void WrapCaption(QAbstractButton* button, int margin) {
    if (button == nullptr) {
        return;
    }
    RestoreOwnFont(button);
    const QString caption = button->text();
    const QFont base = button->font();
    QFont font = base;
    const int width = button->width() - margin;
    QString wrapped = WrappedCaption(caption, QFontMetrics(font), width);
    const QSize room = CaptionRoom(button);
    // The caption is broken anew for each size, because a smaller font puts more words on a line.
    // MakeSmaller runs only while the text does not fit, and its false ends the loop at the
    // smallest size.
    while (!TextFits(font, wrapped, room, false) && MakeSmaller(font, base)) {
        // In a smaller font the lines are those that fit the room the button draws them in.
        wrapped = WrappedCaption(caption, QFontMetrics(font), std::min(width, room.width()));
    }
    if (font != base) {
        SetFittedFont(button, font);
    }
    button->setText(wrapped);
}

// Labels and group boxes have their own ways of fitting; buttons, line edits and combo boxes share
// the measuring at the end. Other kinds of control are left as they are.
void FitCaption(QWidget* control) {
    if (control == nullptr) {
        return;
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        FitLabel(label);
        return;
    }
    if (auto* box = qobject_cast<QGroupBox*>(control)) {
        FitTitle(box);
        return;
    }
    QStringList texts;
    QSize room;
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        RestoreOwnFont(button);
        texts.push_back(button->text());
        room = CaptionRoom(button);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // The edit keeps 2 pixels beside its text on each side, inside its frame.
        RestoreOwnFont(edit);
        texts.push_back(edit->text());
        const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        const QMargins margins = edit->textMargins();
        // An edit 100 wide with a frame of 2 and no text margins leaves 100 - 4 - 4 = 92 for the
        // text.
        room = QSize(edit->width() - 2 * frame - 4 - margins.left() - margins.right(),
                     edit->height() - 2 * frame);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // Every entry fits beside the drop-down arrow, which takes a scroll bar's width.
        RestoreOwnFont(combo);
        // The entries are measured together and share one font, so choosing another entry needs no
        // new fit.
        for (int i = 0; i < combo->count(); ++i) {
            texts.push_back(combo->itemText(i));
        }
        const QStyle* style = combo->style();
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, combo);
        room = QSize(combo->width() - 2 * frame - 4 -
                         style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo),
                     combo->height() - 2 * frame);
    } else {
        return;
    }
    // Read after the branches above have restored the control's own font; read earlier, it could
    // be the reduced font of a previous fit.
    const QFont base = control->font();
    const QFont font = FontToFit(base, texts, room);
    if (font != base) {
        SetFittedFont(control, font);
    }
}

void FitTabs(QTabWidget* tabs) {
    if (tabs == nullptr) {
        return;
    }
    QTabBar* bar = tabs->tabBar();
    RestoreOwnFont(bar);
    const QFont base = bar->font();
    QFont font = base;
    // The bar works out its own size, so each smaller font must be set on it before sizeHint() can
    // tell whether the tabs fit now.
    while (bar->sizeHint().width() > tabs->width() && MakeSmaller(font, base)) {
        SetFittedFont(bar, font);
    }
}

// Finds one font for all the texts, so the longest decides. Without texts the base font comes back
// unchanged; if even the smallest size is too large, that size is returned, so a caller cannot
// take the result as proof of a fit.
QFont FontToFit(const QFont& base, const QStringList& texts, const QSize& room) {
    const auto allFit = [&texts, &room](const QFont& f) {
        return std::all_of(texts.begin(), texts.end(),
                           [&](const QString& text) { return TextFits(f, text, room, false); });
    };
    QFont font = base;
    // The condition does the work: each pass that does not fit makes the font one step smaller.
    while (!allFit(font) && MakeSmaller(font, base)) {
    }
    return font;
}

void SetEditing(QWidget* control, bool editing) {
    if (control == nullptr) {
        return;
    }
    QPalette palette = control->palette();
    if (editing) {
        palette.setColor(QPalette::Base, Qt::yellow);
    } else {
        // The application's palette for this kind of control supplies the normal background, so a
        // base colour set on the control before editing is not brought back.
        palette.setColor(QPalette::Base, QApplication::palette(control).color(QPalette::Base));
    }
    control->setPalette(palette);
}

// Reads the state from the background SetEditing gives, so yellow set as the base colour by other
// means counts as editing too.
bool IsEditing(const QWidget* control) {
    return control != nullptr && control->palette().color(QPalette::Base) == QColor(Qt::yellow);
}

void SetTextColour(QWidget* control, bool red) {
    if (control == nullptr) {
        return;
    }
    QPalette palette = control->palette();
    // Only the text colour changes, so the editing background stays. Without `red` the text
    // becomes black, not the palette's default.
    palette.setColor(QPalette::Text, red ? QColor(Qt::red) : QColor(Qt::black));
    control->setPalette(palette);
}

// isHidden() tells whether a widget itself is hidden, not whether it is on screen, so the parent
// and grandparent are checked as well. A control placed directly on a tab page that is not the
// current one gives false, because the stack hides that page. Ancestors further up are not looked
// at.
bool IsShownWithParents(const QWidget* control) {
    if (control == nullptr || control->isHidden()) {
        return false;
    }
    const QWidget* parent = control->parentWidget();
    if (parent == nullptr) {
        return true;
    }
    if (parent->isHidden()) {
        return false;
    }
    const QWidget* grandparent = parent->parentWidget();
    return grandparent == nullptr || !grandparent->isHidden();
}

}  // namespace NControls
