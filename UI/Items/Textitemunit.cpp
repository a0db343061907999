#include "UI/Items/Textitemunit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include "UI/Files/Workbook.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "src/utils/core/NSafeFormat.h"

namespace {

constexpr int kKeyColumn = 1;
constexpr int kWidthColumn = 2;
constexpr int kHeightColumn = 3;
constexpr int kEnglishColumn = 4;
constexpr int kTranslationColumn = 5;

// The tab widget a page belongs to, or none.
QTabWidget* TabOf(const QWidget* page) {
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
    ++row;
}

void CTextItem::StandardImport(CLanguage& language, int& row, const QString& english,
                               QString& sheetEnglish, QString& translation) {
    ReadSheetRow(language, row, sheetEnglish, translation);
    if (english != sheetEnglish) {
        sheetEnglish = english;
        translation.clear();
    }
}

QString CTextItem::StandardTranslate(const TLookup& lookup, const QString& sheetEnglish,
                                     QString& translation) const {
    const std::string text = lookup(mSection, mKey);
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
    control->setCursor(Qt::ArrowCursor);
    control->setFocusPolicy(Qt::NoFocus);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setReadOnly(true);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        rich->setReadOnly(true);
    }
}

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
    if (const QTabWidget* tabs = TabOf(control)) {
        return tabs->tabText(tabs->indexOf(const_cast<QWidget*>(control)));
    }
    return control->windowTitle();
}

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

void WrapCaption(QAbstractButton* button, int margin) {
    const QFontMetrics metrics(button->font());
    const int width = button->width() - margin;
    // Each piece with whether a blank stood before it.
    std::vector<std::pair<QString, bool>> pieces;
    for (const QString& word : button->text().simplified().split(' ', Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) <= width || !word.contains('-')) {
            pieces.emplace_back(word, true);
            continue;
        }
        bool first = true;
        for (const QString& part : word.split('-')) {
            pieces.emplace_back(part, first);
            first = false;
        }
        for (size_t i = pieces.size() - 1; i > 0 && !pieces[i].second; --i) {
            pieces[i - 1].first += '-';
        }
    }
    QStringList lines;
    for (const auto& [piece, blank] : pieces) {
        const QString joined =
            lines.isEmpty() ? QString() : lines.back() + (blank ? " " : "") + piece;
        if (!lines.isEmpty() && metrics.horizontalAdvance(joined) <= width) {
            lines.back() = joined;
        } else {
            lines.push_back(piece);
        }
    }
    button->setText(lines.join('\n'));
}

void SetEditing(QWidget* control, bool editing) {
    if (control == nullptr) {
        return;
    }
    QPalette palette = control->palette();
    if (editing) {
        palette.setColor(QPalette::Base, Qt::yellow);
    } else {
        palette.setColor(QPalette::Base, QApplication::palette(control).color(QPalette::Base));
    }
    control->setPalette(palette);
}

bool IsEditing(const QWidget* control) {
    return control != nullptr && control->palette().color(QPalette::Base) == QColor(Qt::yellow);
}

void SetTextColour(QWidget* control, bool red) {
    if (control == nullptr) {
        return;
    }
    QPalette palette = control->palette();
    palette.setColor(QPalette::Text, red ? QColor(Qt::red) : QColor(Qt::black));
    control->setPalette(palette);
}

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
