#pragma once
// The faces the screens are drawn in. The screens name Windows faces ("Tahoma", "Arial",
// "system"), which a Linux PC does not have: left to fontconfig, each would become whatever face
// the PC's other packages rank first, with other widths and line heights, so that a screen laid
// out and checked on one PC would clip its texts on another. The program brings its faces
// instead: every family its code names is mapped to a face of a Debian package that
// scripts/setup.sh installs, loaded from the package's own files, with one face for Chinese after
// it for the glyphs the first lacks. The application's default font takes the same faces.
//
// Arial has a metric-compatible face in Debian (Liberation Sans); Tahoma and the Windows "system"
// font have none, and take DejaVu Sans, the face every screen's layout is drawn and checked in.

#include <string>
#include <vector>

namespace NScreenFaces {

struct TFace {
    const char* Family;              // the family name the face's files give
    const char* Package;             // the Debian package that installs them
    std::vector<const char*> Files;  // absolute paths of the package's files
};

// A family the program's code names, and the face it is drawn in.
struct TMapping {
    const char* Asked;
    const TFace* Face;
};

const TFace& MainFace();  // Tahoma's, "system"'s and the default font's
const TFace& ArialFace();
const TFace& CjkFace();  // after each face, for the glyphs it lacks (Chinese)

// Every family the program's code names; the names compare without regard to case.
const std::vector<TMapping>& Mappings();

// Loads the faces' files and maps every named family and the application's default font to its
// face; the default font is hinted alike on every machine (vertically only), which every
// widget's font inherits. On the GUI thread, once the application object exists and before any
// widget is made. A further call in the process changes nothing (the server library carries a copy
// of this unit and finds the work done when its host did it). Returns the files that could not be
// loaded: their names then fall back to the same faces as the machine has them installed, or to
// fontconfig's choice.
std::vector<std::string> Install();

}  // namespace NScreenFaces
