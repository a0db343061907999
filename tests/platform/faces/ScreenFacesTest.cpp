// The screens' faces do not depend on the machine's other fonts: every family the program's code
// names resolves to the face the program brings, Chinese text to its CJK face, on the machine as
// it is, with another face that fontconfig ranks first for those names, and with no system font
// visible at all (CTest runs the class in each; the shared main installs the faces, as Tarvo's
// entry does).

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>
#include <QWidget>
#include <QtTest>

#include "Qt/QtTestMain.h"
#include "platform/faces/ScreenFaces.h"

namespace {

// The family fontconfig itself answers for `family` (the faces the program loaded among the
// candidates); empty when it has no font to answer with.
QString FontconfigChoice(const QString& family) {
    const QByteArray name = family.toUtf8();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    QString chosen;
    FcChar8* value = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch) {
        chosen = QString::fromUtf8(reinterpret_cast<const char*>(value));
    }
    if (match != nullptr) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return chosen;
}

// The families of the faces that draw the glyphs of `text` in `font`.
QSet<QString> FacesDrawing(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QSet<QString> faces;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        faces.insert(run.rawFont().familyName().toLower());
    }
    return faces;
}

// Every family named in a font the product's code makes: QFont("...") and setFamily("...").
QSet<QString> FamiliesNamedInTheCode() {
    static const QRegularExpression named(
        R"re(QFont\s*(?:\w+\s*)?[({]\s*"([^"]+)"|setFamily\(\s*"([^"]+)"\))re");
    QSet<QString> families;
    for (const char* folder : {"UI", "server", "src", "Comm", "Misc", "errors", "platform"}) {
        QDirIterator files(QString(TARVO_SOURCE_DIR) + "/" + folder, {"*.cpp", "*.h"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QString text = QString::fromUtf8(file.readAll());
            for (auto it = named.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                families.insert(match.captured(1).isEmpty() ? match.captured(2)
                                                            : match.captured(1));
            }
        }
    }
    return families;
}

const NScreenFaces::TMapping* MappingOf(const QString& family) {
    for (const NScreenFaces::TMapping& mapping : NScreenFaces::Mappings()) {
        if (family.compare(QString::fromUtf8(mapping.Asked), Qt::CaseInsensitive) == 0) {
            return &mapping;
        }
    }
    return nullptr;
}

// The fonts the screens make: each named family, regular and bold, at the sizes they use, and
// the application's default font.
void FontRows() {
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("face");
    for (const NScreenFaces::TMapping& mapping : NScreenFaces::Mappings()) {
        for (const bool bold : {false, true}) {
            for (const int pixels : {11, 16, 64}) {
                QFont font(QString::fromUtf8(mapping.Asked));
                font.setPixelSize(pixels);
                font.setBold(bold);
                QTest::addRow("%s %s %dpx", mapping.Asked, bold ? "bold" : "regular", pixels)
                    << font << QString::fromUtf8(mapping.Face->Family);
            }
        }
    }
    QTest::addRow("the default font")
        << QApplication::font() << QString::fromUtf8(NScreenFaces::MainFace().Family);
}

}  // namespace

class ScreenFacesTest : public QObject {
    Q_OBJECT

private slots:
    void EveryFamilyTheCodeNamesHasAFace() {
        const QSet<QString> named = FamiliesNamedInTheCode();
        QVERIFY2(named.contains("Tahoma"), "the scan finds the screens' fonts");
        for (const QString& family : named) {
            QVERIFY2(MappingOf(family) != nullptr,
                     qPrintable("\"" + family + "\" is named in the code but has no face"));
        }
    }

    void TheFacesAreLoadedFromTheirPackagesFiles() {
        for (const NScreenFaces::TFace* face :
             {&NScreenFaces::MainFace(), &NScreenFaces::ArialFace(), &NScreenFaces::CjkFace()}) {
            for (const char* file : face->Files) {
                QVERIFY2(QFile::exists(file),
                         qPrintable(QString(file) + " is missing: scripts/setup.sh installs " +
                                    face->Package));
            }
        }
    }

    void FontconfigAloneWouldChooseOtherwise() {
        const QString intruders = qEnvironmentVariable("TARVO_FACES_INTRUDERS");
        const bool noneVisible = qEnvironmentVariableIsSet("TARVO_FACES_NONE_VISIBLE");
        if (intruders.isEmpty() && !noneVisible) {
            QSKIP("the machine's own fonts: fontconfig's choice is whatever they make it");
        }
        if (noneVisible) {
            // Fontconfig holds the faces the program loaded, and no font of the machine.
            const FcFontSet* system = FcConfigGetFonts(nullptr, FcSetSystem);
            QCOMPARE(system == nullptr ? 0 : system->nfont, 0);
            return;
        }
        for (const NScreenFaces::TMapping& mapping : NScreenFaces::Mappings()) {
            const QString chosen = FontconfigChoice(QString::fromUtf8(mapping.Asked));
            QVERIFY2(intruders.split(',').contains(chosen),
                     qPrintable(QString(mapping.Asked) + " becomes " + chosen +
                                " in fontconfig, none of " + intruders));
        }
    }

    void EveryFontResolvesToItsFace_data() { FontRows(); }
    void EveryFontResolvesToItsFace() {
        QFETCH(QFont, font);
        QFETCH(QString, face);
        const QFontInfo info(font);
        QCOMPARE(info.family(), face);
        QCOMPARE(info.bold(), font.bold());
        // As a widget has it: hinted as on every machine, not as fontconfig's configuration
        // says (with none, fully, which measures texts wider).
        QWidget widget;
        widget.setFont(font);
        QCOMPARE(widget.font().hintingPreference(), QFont::PreferVerticalHinting);
    }

    void ChineseIsDrawnInTheCjkFace_data() { FontRows(); }
    void ChineseIsDrawnInTheCjkFace() {
        QFETCH(QFont, font);
        const QString cjk = QString::fromUtf8(NScreenFaces::CjkFace().Family).toLower();
        QCOMPARE(FacesDrawing(font, QString::fromUtf8("\u5200\u5177\u8bbe\u7f6e")),
                 QSet<QString>{cjk});
        QFETCH(QString, face);
        QCOMPARE(FacesDrawing(font, QString::fromUtf8("Tool 1 \u5200\u5177")),
                 (QSet<QString>{face.toLower(), cjk}));
    }
};

TARVO_QT_TEST(ScreenFacesTest)
#include "ScreenFacesTest.moc"
