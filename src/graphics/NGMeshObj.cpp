// The mesh as a Wavefront OBJ file with its MTL material file, for inspection outside the
// program. Numbers are written in the C locale whatever the process locale is.

#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>

#include "src/graphics/NGMesh.h"
#include "src/utils/core/NFile.h"

namespace {

std::string Fixed(double v) {
    char buffer[64];
    // A locale with a decimal comma would change the point; it is put back below.
    std::snprintf(buffer, sizeof buffer, "%.6f", v);
    std::string s(buffer);
    for (char& c : s) {
        if (c == ',') {
            c = '.';
        }
    }
    return s;
}

}  // namespace

// Does nothing unless the dump option is set. The folder is made first so that the files can be
// opened in it, and a failed write is not reported to the caller.
void NGMesh::WriteObj(std::string& path, bool reverseWinding, bool mirrorX) const {
    if (!mOptions.debugMeshDump) {
        return;
    }
    NGCreateFolderOf(path);
    WriteObjFile(path, reverseWinding, mirrorX);
}

// path is changed for the caller too: "out/my lens.obj" becomes "out/my_lens.obj", while spaces in
// folder names stay. The result speaks for the OBJ file alone.
bool NGMesh::WriteObjFile(std::string& path, bool reverseWinding, bool mirrorX) const {
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    for (size_t i = nameStart; i < path.size(); ++i) {
        if (path[i] == ' ') {
            path[i] = '_';
        }
    }
    const size_t dot = path.find(".obj", nameStart);
    const std::string base =
        path.substr(nameStart, dot == std::string::npos ? std::string::npos : dot - nameStart);
    if (!mVertices.empty() && dot != std::string::npos) {
        std::ostringstream mtl;
        for (int k = 0; k < kMaterialCount; ++k) {
            const NGColor& c = TranslucentColors[static_cast<size_t>(k)];
            mtl << "newmtl " << kMaterialNames[k] << "\n";
            mtl << "Ka " << Fixed(0.2) << " " << Fixed(0.2) << " " << Fixed(0.2) << "\n";
            mtl << "Kd " << Fixed(c.mRed) << " " << Fixed(c.mGreen) << " " << Fixed(c.mBlue)
                << "\n";
            mtl << "Ks " << Fixed(1.0) << " " << Fixed(1.0) << " " << Fixed(1.0) << "\n";
            mtl << "Ns " << Fixed(100.0) << "\n";
            mtl << "d " << Fixed(c.mAlpha) << "\n";
            mtl << "Tr " << Fixed(c.mAlpha) << "\n";
        }
        const std::string mtlPath = path.substr(0, dot) + ".mtl";
        // A material file that can't be opened is passed over, and the mesh is still written.
        if (FILE* f = std::fopen(mtlPath.c_str(), "w+b")) {
            const std::string text = mtl.str();
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
    // The rotation is applied to the written coordinates only; the mesh keeps its own.
    NGMatrix m = NGMatrix::Identity();
    m.RotateY(180.0 * std::numbers::pi / 180.0);
    m.RotateX(90.0 * std::numbers::pi / 180.0);
    std::ostringstream obj;
    if (!mVertices.empty()) {
        obj << "mtllib " << base << ".mtl\n";
    }
    // Every vertex is written, used or not, so that line order matches the vertex index the faces
    // refer to.
    for (const NGPoint3D& v : mVertices) {
        const NGPoint3D t = v.Transformed(m);
        obj << "v " << Fixed(mirrorX ? -t.x : t.x) << " " << Fixed(t.y) << " " << Fixed(t.z)
            << "\n";
    }
    int lastMaterial = -1;
    ForEachFace([&](int n, size_t first) {
        const int material = FaceMaterial(n, static_cast<int>(first), false, mFaces, mVertices);
        // A usemtl line holds for all faces after it, so it is written only on a change. Starting
        // from -1 makes the first face write one.
        if (material != lastMaterial) {
            obj << "usemtl " << kMaterialNames[material] << "\n";
            lastMaterial = material;
        }
        obj << "f";
        for (int k = 0; k < n; ++k) {
            // Only faces of up to four corners are reversed; larger ones keep their stored order.
            const int corner = (reverseWinding && n <= 4) ? n - 1 - k : k;
            // OBJ counts vertices from 1, the mesh from 0.
            obj << " " << mFaces[first + static_cast<size_t>(corner)] + 1;
        }
        obj << "\n";
    });
    NFileWriter writer(path, 0);
    writer.Open();
    const bool written = writer.IsOpen() && writer.WriteString(obj.str());
    writer.Close();
    return written;
}
