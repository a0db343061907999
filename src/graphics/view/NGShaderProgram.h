#pragma once
// The shader programs of the 3-D view, built from source files beside the program: an assembly
// pair ("<name>.arbvp1", "<name>.arbfp1") when both exist and load, else a GLSL pair
// ("<name>.vert", "<name>.frag"). The programs use only the fixed-function state the view sets
// (matrices, colours, lights): no uniform and no attribute of ours. Every call needs a GL
// context current on the calling thread (user-interface thread only); the views' contexts share
// their objects, so a program built under one is valid in all.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One assembly program (vertex or fragment).
struct NGArbProgram {
    uint32_t mTarget = 0;
    uint32_t mId = 0;

    // Loads the program from the file of that name, or from the text itself when no such file
    // opens; true when GL reported no error position. A text that is no assembly program loads
    // as an empty record and counts as a success.
    bool Load(const std::string& fileOrText);
    void Enable() const;
    void Disable() const;
    void Bind() const;
    void Unbind() const;

    // The report of an error at a character position of the text: its line (the first line
    // being line 0) and that line's text, "Error at line %d:\n\"%s\"\n".
    static std::string DescribeError(const std::string& text, int position);
};

class NGShaderVertex {
public:
    explicit NGShaderVertex(const std::string& fileName);
    ~NGShaderVertex();
    NGShaderVertex(const NGShaderVertex&) = delete;
    NGShaderVertex& operator=(const NGShaderVertex&) = delete;
    uint32_t mHandle = 0;
    std::string mLog;
};

class NGShaderFragment {
public:
    explicit NGShaderFragment(const std::string& fileName);
    ~NGShaderFragment();
    NGShaderFragment(const NGShaderFragment&) = delete;
    NGShaderFragment& operator=(const NGShaderFragment&) = delete;
    uint32_t mHandle = 0;
    std::string mLog;
};

class NGShaderProgram {
public:
    NGShaderProgram() = default;
    ~NGShaderProgram();
    NGShaderProgram(const NGShaderProgram&) = delete;
    NGShaderProgram& operator=(const NGShaderProgram&) = delete;

    // Adds one form of the program; the directory ends with a separator.
    bool Load(const std::string& directory, const std::string& name);
    bool Link(unsigned pair);
    // True when a GLSL program object was made current.
    bool Begin();
    void End();
    // Frees the GL objects. The program object's handle goes back to 0, so a later Load makes a
    // new one instead of attaching shaders to the deleted object.
    void Release();

    bool mUseArb = false;
    int32_t mProgram = 0;
    int32_t mCurrentPair = -1;
    std::vector<std::unique_ptr<NGShaderVertex>> mVertexShaders;
    std::vector<std::unique_ptr<NGShaderFragment>> mFragmentShaders;
    std::vector<NGArbProgram> mArbVertexPrograms;
    std::vector<NGArbProgram> mArbFragmentPrograms;
    std::string mLinkLog;
};
