/*
 * Finds the picture file for a tool's type and style and draws it with its background removed.
 * PictureFile joins the name chosen by GetToolImageFile to the data folder derived from the
 * settings' path, and an empty name stays empty all the way. TToolPicture::Load takes such a path,
 * empty or not, and prepares the image once, so that painting only scales it.
 */
#include "UI/Shell/ToolPictures.h"

#include <QPainter>
#include <filesystem>
#include <system_error>

#include "UI/Settings/Setup.h"
#include "src/materials/NTool.h"

namespace NToolPictures {

namespace {

// The result must match the name on disk to the letter: "5002" and "8.0 groover" give "images/Tool
// Image 5002 - 8.0 groover.png". Fractions are written like "1_4in", since a slash would split the
// path.
std::string Named(const char* number, const char* description) {
    return std::string(kImagesFolder) + "/Tool Image " + number + " - " + description + ".png";
}

}  // namespace

// Polishing wheels, drills, cutters and the Corvan tool have a picture for any style but 0, so a
// new style code shows the general one. Grooves, mills and safety bevels name their styles, and a
// new code there has no picture until it is added.
std::string GetToolImageFile(int32_t type, int32_t style) {
    switch (type) {
        case NToolType::Polish:
            if (style == 0) {
                return {};
            }
            if (style == 3) {
                return Named("P3003", "polish non-chamfer wheel, 20mm");
            }
            if (style == 103) {
                return Named("3103", "polish wheel, 20mm, Steep-bend2, SB.M");
            }
            return Named("3001", "polish chamfer wheel, 20mm");
        case NToolType::Groove:
            return style == 2 || style == 3 ? Named("5002", "8.0 groover") : std::string();
        case NToolType::DrillMill:
        case NToolType::Drill:
            return style == 0 ? std::string() : Named("6001", "mill-drill assembly");
        case NToolType::Mill:
            if (style == 2 || style == 10) {
                return Named("8002", "mill, 1_4in, 2 Flute");
            }
            if (style == 8 || style == 11) {
                return Named("8008", "mill, 1_8in, 2 Flute");
            }
            return {};
        case NToolType::Cutter:
            if (style == 0) {
                return {};
            }
            return style == 15 ? Named("9015", "11mm Long Bevel") : Named("9001", "Standard Bevel");
        case NToolType::Corvan:
            return style == 0 ? std::string() : Named("12001", "0.375in 4 Flute Drill");
        case NToolType::SafetyBevel:
            return style == 1
                       ? std::string(kImagesFolder) + "/Tool Image - safety bevel assembly.png"
                       : std::string();
        default:
            return {};
    }
}

std::string Resolve(const std::string& dataFolder, const std::string& relative) {
    // Joining an empty name would give the data folder itself instead of no file.
    if (relative.empty()) {
        return {};
    }
    return (std::filesystem::path(dataFolder) / relative).string();
}

std::string DataFolder(const NSetup& settings) {
    // Goes up two levels, from "data/setup/file" to "data", so the settings file must lie directly
    // in the setup folder.
    return std::filesystem::path(settings.FilePath()).parent_path().parent_path().string();
}

std::string PictureFile(const NSetup& settings, int32_t type, int32_t style) {
    return Resolve(DataFolder(settings), GetToolImageFile(type, style));
}

}  // namespace NToolPictures

TToolPicture::TToolPicture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

bool TToolPicture::Load(const std::string& file) {
    // Clearing first means that a failed load leaves neither the old picture nor its file name
    // behind.
    Clear();
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
        return false;
    }
    QImage image;
    if (!image.load(QString::fromStdString(file))) {
        return false;
    }
    // The bottom-left pixel's colour is the picture's background.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Copied before the loop, because the loop makes this very pixel transparent when it reaches
    // the last row.
    const QRgb background = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is left out of the comparison, so 0x00FFFFFF matches 0xFFFFFFFF. The match is
            // exact and covers the whole picture: the same colour inside the tool turns
            // transparent too, while a shade one step off stays. All other pixels become fully
            // opaque.
            line[x] = (line[x] | 0xFF000000u) == (background | 0xFF000000u)
                          ? qRgba(0, 0, 0, 0)
                          : (line[x] | 0xFF000000u);
        }
    }
    mImage = image;
    mFile = file;
    update();
    return true;
}

void TToolPicture::Clear() {
    mImage = QImage();
    mFile.clear();
    update();
}

QRect TToolPicture::PictureRect() const {
    if (mImage.isNull() || width() <= 0 || height() <= 0) {
        return {};
    }
    // A 400x200 image in a 100x100 widget scales to 100x50 and is placed at (0, 25).
    const QSize scaled = mImage.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                 scaled.height());
}

void TToolPicture::paintEvent(QPaintEvent*) {
    if (mImage.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(PictureRect(), mImage);
}
