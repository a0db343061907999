#include "platform/faces/ScreenFaces.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace NScreenFaces {

namespace {

// Set on the application object once the faces are installed: the one mark every copy of this
// unit in the process (Tarvo's, the server library's) sees.
constexpr const char* kInstalledMark = "tarvoScreenFacesInstalled";

QStringList FacesOf(const TFace& face) {
    QStringList faces{QString::fromUtf8(face.Family)};
    if (&face != &CjkFace()) {
        faces << QString::fromUtf8(CjkFace().Family);
    }
    return faces;
}

}  // namespace

const TFace& MainFace() {
    static const TFace face{"DejaVu Sans",
                            "fonts-dejavu-core",
                            {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"}};
    return face;
}

const TFace& ArialFace() {
    static const TFace face{
        "Liberation Sans",
        "fonts-liberation2",
        {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
         "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
         "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
         "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf"}};
    return face;
}

const TFace& CjkFace() {
    static const TFace face{"WenQuanYi Micro Hei",
                            "fonts-wqy-microhei",
                            {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"}};
    return face;
}

const std::vector<TMapping>& Mappings() {
    static const std::vector<TMapping> mappings{
        {"Tahoma", &MainFace()},
        {"system", &MainFace()},
        {"Arial", &ArialFace()},
    };
    return mappings;
}

std::vector<std::string> Install() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || app->property(kInstalledMark).toBool()) {
        return {};
    }
    app->setProperty(kInstalledMark, true);

    std::vector<std::string> missing;
    for (const TFace* face : {&MainFace(), &ArialFace(), &CjkFace()}) {
        for (const char* file : face->Files) {
            if (QFontDatabase::addApplicationFont(QString::fromUtf8(file)) < 0) {
                missing.emplace_back(file);
            }
        }
    }
    for (const TMapping& mapping : Mappings()) {
        const QString asked = QString::fromUtf8(mapping.Asked);
        QFont::removeSubstitutions(asked);
        QFont::insertSubstitutions(asked, FacesOf(*mapping.Face));
    }
    QFont standard = QGuiApplication::font();
    standard.setFamilies(FacesOf(MainFace()));
    // Hinted vertically only, whatever fontconfig's configuration asks for: full hinting rounds
    // the glyphs' advances, so that the same text measures some pixels wider. Every widget's font
    // takes it from here, as it takes the size and style its form does not set.
    standard.setHintingPreference(QFont::PreferVerticalHinting);
    QGuiApplication::setFont(standard);
    return missing;
}

}  // namespace NScreenFaces
