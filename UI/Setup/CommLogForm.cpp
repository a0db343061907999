#include "UI/Setup/CommLogForm.h"

#include <QFontMetrics>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numeric>
#include <utility>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "src/utils/core/NLog.h"

namespace {

bool IsBreak(char c) {
    return c == '\r' || c == '\n';
}

// At most this many of the longest lines are measured for the horizontal extent.
constexpr size_t kMeasuredLines = 2000;

}  // namespace

// ---------------------------------------------------------------- the model

TCommLogModel::TKind TCommLogModel::KindOfLine(std::string_view line) {
    const auto has = [line](std::string_view text) {
        return line.find(text) != std::string_view::npos;
    };
    if (has("***") || has("===")) {
        return TKind::Banner;
    }
    if (has(">>TX")) {
        return TKind::Sent;
    }
    if (has(">>RX")) {
        return TKind::Received;
    }
    if (has(">>FILE")) {
        return TKind::File;
    }
    return TKind::Continuation;
}

QColor TCommLogModel::ColourOf(TKind kind) {
    switch (kind) {
        case TKind::Sent:
            return QColor(0, 128, 0);
        case TKind::Received:
            return QColor(255, 0, 0);
        case TKind::File:
            return QColor(0, 0, 255);
        case TKind::Banner:
        case TKind::Continuation:
            break;
    }
    return QColor(0, 0, 0);
}

void TCommLogModel::SetText(std::string text) {
    beginResetModel();
    mText = std::move(text);
    mLines.clear();
    mColours.clear();
    mTopLine = 1;
    mExtent = 0;
    const size_t size = mText.size();
    size_t at = 0;
    auto colour = static_cast<uint8_t>(TKind::Banner);
    while (at < size) {
        while (at < size && IsBreak(mText[at])) {
            ++at;
        }
        if (at >= size) {
            break;
        }
        const size_t start = at;
        while (at < size && !IsBreak(mText[at])) {
            ++at;
        }
        const std::string_view line(mText.data() + start, at - start);
        const TKind kind = KindOfLine(line);
        if (kind != TKind::Continuation) {
            colour = static_cast<uint8_t>(kind);
        }
        mLines.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(at - start)});
        mColours.push_back(colour);
        if (line.find("=====") != std::string_view::npos) {
            // Numbered from 1: as an index, the line after it.
            mTopLine = static_cast<int>(mLines.size());
        }
    }
    if (mLines.empty() && !mText.empty()) {
        // Line breaks only: one empty line.
        mLines.push_back({0, 0});
        mColours.push_back(static_cast<uint8_t>(TKind::Banner));
    }
    mTopLine = std::min(mTopLine, std::max(0, static_cast<int>(mLines.size()) - 1));
    endResetModel();
}

void TCommLogModel::Clear() {
    SetText(std::string());
}

int TCommLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(mLines.size());
}

std::string_view TCommLogModel::Line(int index) const {
    if (index < 0 || index >= static_cast<int>(mLines.size())) {
        return {};
    }
    const TLine& line = mLines[static_cast<size_t>(index)];
    return {mText.data() + line.offset, line.length};
}

QColor TCommLogModel::LineColour(int index) const {
    if (index < 0 || index >= static_cast<int>(mColours.size())) {
        return ColourOf(TKind::Banner);
    }
    return ColourOf(static_cast<TKind>(mColours[static_cast<size_t>(index)]));
}

QVariant TCommLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole: {
            // The log's 8-bit text as it is: each byte one character.
            const std::string_view line = Line(index.row());
            return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
        }
        case Qt::ForegroundRole:
            return LineColour(index.row());
        case Qt::SizeHintRole:
            return QSize(mExtent, kLineHeight);
        default:
            return {};
    }
}

int TCommLogModel::MeasureExtent(const QFont& font) {
    const QFontMetrics metrics(font);
    // The longest lines in bytes, measured longest first, until no shorter line can be wider
    // than the widest found (every character at most the font's widest).
    std::vector<uint32_t> order(mLines.size());
    std::iota(order.begin(), order.end(), 0u);
    const size_t measured = std::min(order.size(), kMeasuredLines);
    std::partial_sort(
        order.begin(), order.begin() + static_cast<std::ptrdiff_t>(measured), order.end(),
        [this](uint32_t a, uint32_t b) { return mLines[a].length > mLines[b].length; });
    const int widestCharacter = std::max(1, metrics.maxWidth());
    int widest = 0;
    for (size_t i = 0; i < measured; ++i) {
        const TLine& line = mLines[order[i]];
        if (static_cast<int64_t>(line.length) * widestCharacter <= widest) {
            break;
        }
        const QString text =
            QString::fromLatin1(mText.data() + line.offset, static_cast<qsizetype>(line.length));
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    beginResetModel();
    mExtent = widest + 10;
    endResetModel();
    return mExtent;
}

// ---------------------------------------------------------------- the window

TCommLogForm::TCommLogForm(CLanguage* language, QWidget* parent)
    : QDialog(parent), mLanguage(language) {
    setObjectName("CommLogForm");
    setWindowTitle(QStringLiteral("Communications Log"));
    setFixedSize(574, 461);
    QFont font = this->font();
    font.setFamily("Tahoma");
    font.setPixelSize(11);
    setFont(font);
    mList = new QListView(this);
    mList->setObjectName("CommLog");
    mList->setGeometry(32, 8, 505, 397);
    mList->setUniformItemSizes(true);
    mList->setFocusPolicy(Qt::NoFocus);
    mList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mList->setModel(&mModel);
    QFont buttonFont = font;
    buttonFont.setPixelSize(16);
    mOkButton = new QPushButton(QStringLiteral("OK"), this);
    mOkButton->setObjectName("OK");
    mOkButton->setGeometry(462, 428, 75, 25);
    mOkButton->setFont(buttonFont);
    mClearButton = new QPushButton(QStringLiteral("Clear"), this);
    mClearButton->setObjectName("ClearButton");
    mClearButton->setGeometry(32, 428, 75, 25);
    mClearButton->setFont(buttonFont);
    QObject::connect(mOkButton, &QPushButton::clicked, this, [this] { accept(); });
    QObject::connect(mClearButton, &QPushButton::clicked, this, [this] { ClearClicked(); });

    mItems.push_back(new CFormItem("FRM_COMM_LOG_SIZE", this));
    mItems.push_back(new CButtonItem("BTN_OK", mOkButton));
    mItems.push_back(new CButtonItem("BTN_CLEAR", mClearButton));
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
}

TCommLogForm::~TCommLogForm() {
    CLanguage::DeleteItems(mItems);
}

void TCommLogForm::RegisterTexts() {
    if (mLanguage != nullptr) {
        mLanguage->ExportForm(kSection, mItems);
    }
}

void TCommLogForm::showEvent(QShowEvent* event) {
    if (mLanguage != nullptr) {
        mLanguage->TranslateItems(kSection, mItems);
    }
    // A translated caption wider than its button takes a smaller font.
    CLanguage::FitCaptions(mItems);
    Reload();
    QDialog::showEvent(event);
}

void TCommLogForm::Reload() {
    mModel.Clear();
    std::ifstream file(NLog::GetCategoryPath(NLogCategory::Dcs), std::ios::binary);
    if (!file) {
        return;
    }
    // One read into one buffer.
    file.seekg(0, std::ios::end);
    const std::streamoff length = file.tellg();
    if (length <= 0) {
        return;
    }
    // Of a file larger than the log ever writes only its end is read, from its first whole line.
    const std::streamoff kept = std::min<std::streamoff>(length, kMaxReadBytes);
    std::string text(static_cast<size_t>(kept), '\0');
    file.seekg(length - kept, std::ios::beg);
    file.read(text.data(), kept);
    text.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    if (kept < length) {
        const size_t lineEnd = text.find_first_of("\r\n");
        text.erase(0, lineEnd == std::string::npos ? text.size() : lineEnd + 1);
    }
    mModel.SetText(std::move(text));
    mModel.MeasureExtent(mList->font());
    if (mModel.LineCount() > 0) {
        mList->doItemsLayout();
        mList->scrollTo(mModel.index(mModel.TopLine()), QAbstractItemView::PositionAtTop);
    }
}

int TCommLogForm::TopVisibleLine() const {
    const QModelIndex top = mList->indexAt(QPoint(2, 2));
    return top.isValid() ? top.row() : -1;
}

void TCommLogForm::ClearClicked() {
    mModel.Clear();
    NLog::DeleteCategoryFile(NLogCategory::Dcs);
}
