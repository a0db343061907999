#include "UI/Material/MaterialPositions.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabBar>
#include <filesystem>

#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/ToolChoices.h"
#include "UI/Shell/ToolPictures.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"

namespace {

// The holder positions: a panel per position in a row under the pages, from the list's left edge
// (clear of the navigation column) to the keypad, each under its tool's picture.
constexpr int kToolRowLeft = 96;
constexpr int kPanelWidth = 84;
constexpr int kPanelTop = 657;
constexpr int kPictureWidth = 70;
constexpr int kPictureTop = 511;

// A holder panel's text in its font (Tahoma 13 pixels), or smaller where a long type and style
// would not fit the panel.
void FitPanelText(QLabel* label) {
    QFont font("Tahoma");
    font.setPixelSize(13);
    const QRect room = label->contentsRect();
    const auto fits = [&](const QFont& candidate) {
        const QRect need = QFontMetrics(candidate).boundingRect(QRect(0, 0, room.width(), 100000),
                                                                Qt::TextWordWrap, label->text());
        return need.width() <= room.width() && need.height() <= room.height();
    };
    while (font.pixelSize() > 9 && !fits(font)) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    label->setFont(font);
}

}  // namespace

TMaterialPositions::TMaterialPositions(TScreenContext& context, QWidget* owner)
    : mContext(context), mOwner(owner) {
    mSelection = new QTabBar(owner);
    mSelection->setObjectName("ToolSelection");
    for (int k = 1; k <= kPositions; ++k) {
        mSelection->addTab(QString("Tool %1").arg(k));
    }
    mSelection->hide();
}

NSetup& TMaterialPositions::Settings() const {
    return *mContext.settings;
}

NListOfTools* TMaterialPositions::Tools() const {
    return Settings().GetToolCatalogue();
}

void TMaterialPositions::BuildPanels(QObject* filter) {
    for (int k = 0; k < kPositions; ++k) {
        const int left = kToolRowLeft + kPanelWidth * k;
        auto* image = new TToolPicture(mOwner);
        image->setObjectName(QString("Image%1").arg(k + 1));
        image->setGeometry(left + (kPanelWidth - kPictureWidth) / 2, kPictureTop, kPictureWidth,
                           kPanelTop - 6 - kPictureTop);
        // A picture only shows: the buttons it comes near keep their touches and stay on top.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        image->lower();
        image->hide();
        mImages[k] = image;
        auto* panel = new QFrame(mOwner);
        panel->setObjectName(QString("Panel%1").arg(k + 1));
        panel->setGeometry(left, kPanelTop, kPanelWidth, 60);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setAutoFillBackground(true);
        mPanels[k] = panel;
        auto* label = new QLabel("---", panel);
        label->setObjectName(QString("Tool%1Label").arg(k + 1));
        label->setGeometry(1, 1, kPanelWidth - 2, 58);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        QFont font("Tahoma");
        font.setPixelSize(13);
        label->setFont(font);
        label->installEventFilter(filter);
        mToolLabels[k] = label;
    }
}

int TMaterialPositions::SelectedPosition() const {
    return mSelection->currentIndex() + 1;
}

void TMaterialPositions::SetSelected(int position) {
    const QSignalBlocker blocker(mSelection);
    mSelection->setCurrentIndex(position - 1);
}

void TMaterialPositions::MarkSelected(int position) {
    for (int k = 0; k < kPositions; ++k) {
        const bool selected = k + 1 == position;
        mPanels[k]->setFrameStyle(QFrame::Panel | (selected ? QFrame::Sunken : QFrame::Raised));
        mPanels[k]->setStyleSheet(selected ? "QFrame { background-color: lime; }" : QString());
    }
}

int TMaterialPositions::PositionOf(const QObject* watched) const {
    for (int k = 0; k < kPositions; ++k) {
        if (watched == mToolLabels[k]) {
            return k + 1;
        }
    }
    return 0;
}

void TMaterialPositions::ShowToolPositions() {
    for (int k = 0; k < kPositions; ++k) {
        const NTool* tool = Tools() != nullptr ? Tools()->GetToolAtPosition(k + 1) : nullptr;
        const int32_t type = tool != nullptr ? tool->GetType() : 0;
        const int32_t style = tool != nullptr ? tool->GetProfile() : 0;
        QLabel* label = mToolLabels[k];
        TToolPicture* image = mImages[k];
        const bool held = type != 0 && style != 0;
        if (held) {
            const NToolChoices::TToolTexts texts =
                NToolChoices::PositionTexts(mContext.Language(), type, style, tool);
            label->setText(texts.type + " " + texts.style);
            FitPanelText(label);
            const std::string file = NToolPictures::PictureFile(Settings(), type, style);
            // The same picture again: kept as loaded while its file is there.
            std::error_code error;
            const bool same = !file.empty() && file == image->GetFile() &&
                              std::filesystem::is_regular_file(file, error);
            image->setVisible(same || image->Load(file));
        } else {
            label->setText("---");
            FitPanelText(label);
            image->Clear();
            image->hide();
        }
        // The tool screen's choice at the position: no type, and the label is gone; no style
        // (or no such tool in the store), and it cannot be touched.
        const int32_t chosenType = tool != nullptr ? type : Settings().ToolTypes[k];
        label->setVisible(chosenType != 0);
        label->setEnabled(held);
    }
}
