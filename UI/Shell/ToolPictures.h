#pragma once
// The picture of a tool type and style: the rule that names its file, and the widget that shows
// a picture on the screens.
//
// The files lie in the folder "images" of the data folder (the folder that holds "setup"); the
// rule answers the name relative to the data folder, or the empty text for a type and style
// without a picture. A missing file is no error: the picture is not shown.

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <string>

class NSetup;

namespace NToolPictures {

inline constexpr const char* kImagesFolder = "images";

// "images/Tool Image <number> - <description>.png", or "" (no picture). Either code may be the
// unset value of a list, which names no picture as a type and counts as "any other" as a style.
std::string GetToolImageFile(int32_t type, int32_t style);
// The file of a relative picture name in a data folder; "" for the empty name.
std::string Resolve(const std::string& dataFolder, const std::string& relative);
// The data folder of the settings: the folder that holds their "setup".
std::string DataFolder(const NSetup& settings);
// The picture file of a type and style in the settings' data folder; "" when the rule names
// none. Every screen that shows a tool's picture takes it from here.
std::string PictureFile(const NSetup& settings, int32_t type, int32_t style);

}  // namespace NToolPictures

// A picture that keeps its aspect, stands centred in the widget and takes the colour of its
// bottom-left pixel as transparent.
class TToolPicture : public QWidget {
public:
    explicit TToolPicture(QWidget* parent = nullptr);

    // Loads the file; false (and nothing shown) when it is missing or not a picture.
    bool Load(const std::string& file);
    void Clear();
    const std::string& GetFile() const { return mFile; }
    const QImage& GetImage() const { return mImage; }
    // Where the picture is drawn in the widget.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage mImage;
    std::string mFile;
};
