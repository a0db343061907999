/*
 * Builds the view's shader programs from source text and switches them on and off around drawing.
 * NGShaderProgram::Load adds a pair, Link attaches and links one GLSL pair by its index, Begin and
 * End bracket the drawing, and Release returns the object to its unlinked state. Once an assembly
 * pair has loaded, mUseArb sends Link, Begin and End down the assembly branch, where no program
 * object is needed. Failures come back as return values, with GL's own text kept in mLog or
 * mLinkLog, or printed to stderr for assembly programs.
 */
#include "src/graphics/view/NGShaderProgram.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

constexpr size_t kLogSize = 5000;

// The whole text of a file; nothing when it does not open or cannot be read.
std::optional<std::string> ReadText(const std::string& fileName) {
    // Binary mode keeps the bytes as they are on disk, so an error position reported by GL counts
    // the same characters as the text held here.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return text.str();
}

// Whether a file opens for reading and writing: a write-protected source counts as missing.
bool Exists(const std::string& fileName) {
    std::FILE* f = std::fopen(fileName.c_str(), "r+");
    if (f == nullptr) {
        return false;
    }
    std::fclose(f);
    return true;
}

bool StartsWith(const std::string& text, const char* head) {
    // Searching backwards from position 0 can only match at index 0, so the rest of the text is
    // not scanned. A blank or byte order mark before the head makes the test false.
    return text.rfind(head, 0) == 0;
}

// Returns a compiled shader the caller must delete, or 0 with nothing left allocated. The log
// holds GL's message after a failed compile and "success" after a good one; it is left untouched
// when the shader cannot be created or the source is missing or empty.
uint32_t CompileShader(GLenum kind, const std::string& fileName, std::string& log) {
    const GLuint handle = glCreateShader(kind);
    if (handle == 0) {
        return 0;
    }
    const std::optional<std::string> text = ReadText(fileName);
    if (!text || text->empty()) {
        glDeleteShader(handle);
        return 0;
    }
    const char* source = text->c_str();
    glShaderSource(handle, 1, &source, nullptr);
    glCompileShader(handle);
    GLint status = 0;
    glGetShaderiv(handle, GL_COMPILE_STATUS, &status);
    // The zero fill keeps the buffer terminated even if GL writes nothing; a longer log is cut to
    // 4999 characters.
    std::vector<char> buffer(kLogSize, '\0');
    glGetShaderInfoLog(handle, static_cast<GLsizei>(kLogSize), nullptr, buffer.data());
    log = buffer.data();
    if (status == 0) {
        glDeleteShader(handle);
        return 0;
    }
    log = "success";
    return handle;
}

std::string ProgramLog(GLuint program, size_t limit) {
    std::vector<char> buffer(limit, '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(limit), nullptr, buffer.data());
    return buffer.data();
}

}  // namespace

// ---- Assembly programs ----

std::string NGArbProgram::DescribeError(const std::string& text, int position) {
    size_t at = 0;
    int line = 0;
    while (at < text.size() && static_cast<int>(at) < position) {
        if (text[at] == '\n') {
            ++line;
        }
        ++at;
    }
    size_t begin = at;
    while (begin > 0 && text[begin - 1] != '\n') {
        --begin;
    }
    size_t end = text.find('\n', at);
    if (end == std::string::npos) {
        end = text.size();
    }
    return "Error at line " + std::to_string(line) + ":\n\"" + text.substr(begin, end - begin) +
           "\"\n";
}

bool NGArbProgram::Load(const std::string& fileOrText) {
    mTarget = 0;
    mId = 0;
    std::string text;
    if (std::ifstream probe(fileOrText); probe) {
        const std::optional<std::string> read = ReadText(fileOrText);
        if (!read) {
            return false;
        }
        text = *read;
    } else {
        text = fileOrText;
    }
    if (StartsWith(text, "!!ARBvp1.0")) {
        mTarget = GL_VERTEX_PROGRAM_ARB;
    } else if (StartsWith(text, "!!ARBfp1.0")) {
        mTarget = GL_FRAGMENT_PROGRAM_ARB;
    } else {
        // The target stays 0, which turns Enable, Disable, Bind and Unbind into no-ops for this
        // record.
        return true;
    }
    // Asked before the first ARB call, since those entry points exist only with the extension.
    if (!epoxy_has_gl_extension(mTarget == GL_VERTEX_PROGRAM_ARB ? "GL_ARB_vertex_program"
                                                                 : "GL_ARB_fragment_program")) {
        mTarget = 0;
        return false;
    }
    GLuint id = 0;
    glGenProgramsARB(1, &id);
    mId = id;
    glBindProgramARB(mTarget, mId);
    glProgramStringARB(mTarget, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                       text.data());
    // GL sets the error position to -1 when the string was accepted, so any other value means
    // failure.
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    if (position != -1) {
        std::fputs(DescribeError(text, position).c_str(), stderr);
    }
    return position == -1;
}

void NGArbProgram::Enable() const {
    if (mTarget != 0) {
        glEnable(mTarget);
    }
}

void NGArbProgram::Disable() const {
    if (mTarget != 0) {
        glDisable(mTarget);
    }
}

void NGArbProgram::Bind() const {
    if (mTarget != 0 && mId != 0) {
        glBindProgramARB(mTarget, mId);
    }
}

void NGArbProgram::Unbind() const {
    if (mTarget != 0) {
        glBindProgramARB(mTarget, 0);
    }
}

// ---- GLSL shaders ----

NGShaderVertex::NGShaderVertex(const std::string& fileName) {
    // A failed compile does not throw; it leaves mHandle at 0, which the caller has to test.
    mHandle = CompileShader(GL_VERTEX_SHADER, fileName, mLog);
}

NGShaderVertex::~NGShaderVertex() {
    if (mHandle != 0) {
        glDeleteShader(mHandle);
    }
}

NGShaderFragment::NGShaderFragment(const std::string& fileName) {
    mHandle = CompileShader(GL_FRAGMENT_SHADER, fileName, mLog);
}

NGShaderFragment::~NGShaderFragment() {
    if (mHandle != 0) {
        glDeleteShader(mHandle);
    }
}

// ---- Programs ----

NGShaderProgram::~NGShaderProgram() {
    // The GL objects can only be freed with a context current; the views release them with the
    // last window, so only the lists go here.
    mVertexShaders.clear();
    mFragmentShaders.clear();
}

bool NGShaderProgram::Load(const std::string& directory, const std::string& name) {
    const std::string base = directory + name;
    // The 8 covers the longest suffix, ".arbvp1" with 7 characters, and a terminator: a base of
    // 4088 characters passes, 4089 is refused.
    if (base.size() + 8 > 4096) {
        return false;
    }
    // Assembly is tried only while no program object exists. If either half is missing or fails to
    // load, control falls through to GLSL, and later calls add further GLSL pairs to the same
    // object.
    if (mProgram == 0) {
        const std::string vp = base + ".arbvp1";
        const std::string fp = base + ".arbfp1";
        if (Exists(vp) && Exists(fp)) {
            NGArbProgram vertex;
            NGArbProgram fragment;
            if (vertex.Load(vp) && fragment.Load(fp)) {
                // The record is copied with its GL id; it has no destructor, so the locals going
                // out of scope delete nothing.
                mArbVertexPrograms.push_back(vertex);
                mArbFragmentPrograms.push_back(fragment);
                mUseArb = true;
                return true;
            }
        }
        mProgram = static_cast<int32_t>(glCreateProgram());
    }
    if (mProgram <= 0) {
        return false;
    }
    auto vertex = std::make_unique<NGShaderVertex>(base + ".vert");
    if (vertex->mHandle == 0) {
        return false;
    }
    auto fragment = std::make_unique<NGShaderFragment>(base + ".frag");
    if (fragment->mHandle == 0) {
        return false;
    }
    // Both lists grow only after both halves compiled, so one index names a matching pair in each.
    // Link relies on this when it checks the index against the vertex list alone.
    mVertexShaders.push_back(std::move(vertex));
    mFragmentShaders.push_back(std::move(fragment));
    return true;
}

bool NGShaderProgram::Link(unsigned pair) {
    if (mUseArb) {
        return true;
    }
    if (mProgram <= 0 || pair >= mVertexShaders.size()) {
        return false;
    }
    mCurrentPair = static_cast<int32_t>(pair);
    const GLuint program = static_cast<GLuint>(mProgram);
    const GLuint vs = mVertexShaders[pair]->mHandle;
    const GLuint fs = mFragmentShaders[pair]->mHandle;
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Stores the program log whether or not the step succeeded, so warnings survive in mLinkLog.
    // On failure the log is read again with a limit of 1000 and both shaders are detached.
    const auto failed = [&](GLenum what) {
        GLint status = 0;
        glGetProgramiv(program, what, &status);
        mLinkLog = ProgramLog(program, kLogSize);
        if (status != 0) {
            return false;
        }
        mLinkLog = ProgramLog(program, 1000);
        glDetachShader(program, vs);
        glDetachShader(program, fs);
        return true;
    };
    if (failed(GL_LINK_STATUS)) {
        return false;
    }
    // Validation judges the program against the GL state current at this moment, so a program that
    // linked can still make Link return false.
    glValidateProgram(program);
    return !failed(GL_VALIDATE_STATUS);
}

// In assembly mode the first loaded pair is enabled and bound, yet the result is false: false
// alone does not mean that fixed-function drawing is in force.
bool NGShaderProgram::Begin() {
    if (mUseArb) {
        if (!mArbVertexPrograms.empty()) {
            mArbVertexPrograms[0].Enable();
            mArbVertexPrograms[0].Bind();
        }
        if (!mArbFragmentPrograms.empty()) {
            mArbFragmentPrograms[0].Enable();
            mArbFragmentPrograms[0].Bind();
        }
        return false;
    }
    if (mProgram != 0) {
        glUseProgram(static_cast<GLuint>(mProgram));
        return true;
    }
    return false;
}

void NGShaderProgram::End() {
    if (mUseArb) {
        // Only entry 0 of each list is undone, matching what Begin switched on.
        for (const std::vector<NGArbProgram>* list : {&mArbVertexPrograms, &mArbFragmentPrograms}) {
            if (!list->empty()) {
                (*list)[0].Unbind();
                (*list)[0].Disable();
            }
        }
        return;
    }
    if (mProgram != 0) {
        glUseProgram(0);
    }
}

void NGShaderProgram::Release() {
    if (mProgram < 0) {
        return;
    }
    const GLuint program = static_cast<GLuint>(mProgram);
    // The detach must come before the lists are cleared, because the handles are read from the
    // shader objects. GL also keeps a deleted shader alive while it is attached to a program.
    if (mCurrentPair != -1 && static_cast<size_t>(mCurrentPair) < mVertexShaders.size()) {
        glDetachShader(program, mVertexShaders[static_cast<size_t>(mCurrentPair)]->mHandle);
        glDetachShader(program, mFragmentShaders[static_cast<size_t>(mCurrentPair)]->mHandle);
    }
    mCurrentPair = -1;
    mVertexShaders.clear();
    mFragmentShaders.clear();
    if (program != 0) {
        glDeleteProgram(program);
    }
    mProgram = 0;
}
