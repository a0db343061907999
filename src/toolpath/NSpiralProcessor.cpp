/*
 * Formats spiral points as CSV text, one function giving a single row without a line end and the
 * other a whole path.
 */
#include "src/toolpath/NSpiralProcessor.h"

#include "src/utils/core/NFormat.h"

std::string SpiralCsvRow(const NPoint5D& p) {
    return FormatCsvNumber(p.GetX()) + "," + FormatCsvNumber(p.GetY()) + "," +
           FormatCsvNumber(p.GetZ()) + "," + FormatCsvNumber(p.GetAngle().GetRadians()) + "," +
           FormatCsvNumber(p.GetRadius()) + "," + FormatCsvNumber(p.GetFinalX()) + "," +
           FormatCsvNumber(p.GetFinalY());
}

std::string TransitionCsv(const std::vector<NPoint5D>& path) {
    std::string text;
    for (const NPoint5D& p : path) {
        // Radius comes before angle here, the reverse of SpiralCsvRow, and the row ends in a
        // comma.
        text += NUtils::FormatC("%f,%f,%f,%f,\n", p.GetX(), p.GetY(), p.GetRadius(),
                                p.GetAngle().GetRadians());
    }
    return text;
}
