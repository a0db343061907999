#pragma once
// The program's XML reader and writer: a document tree of elements, texts and attributes, read
// from and written to files. Setup files, job documents, the material and tool catalogues and
// the tool-path documents all go through here.
//
// Element and attribute names are looked up without regard to letter case (ASCII); values are
// kept and compared exactly. Documents are written indented by one tab per level, one element
// per line, and saved atomically, so a failed save never damages the file already on disk.
//
// An NXmlElement is a light handle into a document: it stays usable while its document lives and
// the element is not removed. A null handle answers every query with "nothing" and ignores every
// change, so lookups can be chained without checks.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace NUtils {

// The outcome of reading a document.
enum class NXmlStatus {
    Ok,          // parsed
    Missing,     // no file at the path
    Unreadable,  // the file exists but could not be read
    Empty,       // the file holds nothing but blanks
    Malformed,   // the text is not well-formed XML
};

const char* NXmlStatusText(NXmlStatus status);

// Compares two names without regard to ASCII letter case.
bool XmlNamesEqual(std::string_view a, std::string_view b);

// Whether the text can stand as an element or attribute name in a written document.
bool IsValidXmlName(std::string_view name);

struct NXmlNodeData;  // the node of the underlying parser, never seen outside NXml.cpp

class NXmlElement {
public:
    NXmlElement() = default;

    bool IsNull() const { return mNode == nullptr; }
    explicit operator bool() const { return mNode != nullptr; }
    bool operator==(const NXmlElement& other) const { return mNode == other.mNode; }

    // The element's name; empty for a null handle and for the document's top level.
    std::string GetName() const;
    // The same, valid while the document lives and the element keeps its name.
    std::string_view GetNameView() const;
    bool IsNamed(std::string_view name) const;
    void SetName(std::string_view name);

    // Child elements (texts, comments and other nodes are not counted).
    int GetChildCount() const;
    int GetChildCount(std::string_view name) const;
    // The child at a 0-based position among all child elements; null past the end.
    NXmlElement GetChild(int index) const;
    // The n-th (from 0) child element with the name; null when there are fewer.
    NXmlElement FindChild(std::string_view name, int n = 0) const;
    // The position of the first child element with the name among all child elements; -1 when
    // there is none.
    int FindChildPosition(std::string_view name) const;
    NXmlElement GetFirstChild() const;
    NXmlElement GetNextSibling() const;
    NXmlElement GetNextSibling(std::string_view name) const;
    NXmlElement GetParent() const;

    // Appends a new child element and answers it.
    NXmlElement AppendChild(std::string_view name);
    // Appends a deep copy of an element (of this or another document) and answers the copy.
    NXmlElement AppendCopy(const NXmlElement& source);
    // Removes a child element with everything below it; false when it is not a child.
    bool RemoveChild(const NXmlElement& child);
    // Removes every child element; texts and attributes stay.
    void RemoveChildElements();

    // The first text (or CDATA) directly inside the element; none when it has no text.
    std::optional<std::string> GetText() const;
    std::string GetTextOr(std::string_view fallback) const;
    // Appends a text node (none for an empty text).
    void AppendText(std::string_view text);
    // Replaces every text directly inside the element by one text (none when empty).
    void SetText(std::string_view text);

    int GetAttributeCount() const;
    std::string GetAttributeName(int index) const;
    // The value of the first attribute with the name; none when absent.
    std::optional<std::string> GetAttribute(std::string_view name) const;
    std::string GetAttributeOr(std::string_view name, std::string_view fallback) const;
    bool HasAttribute(std::string_view name) const;
    // Appends an attribute, even when one with that name exists.
    void AppendAttribute(std::string_view name, std::string_view value);
    // Sets the value of the first attribute with the name, or appends it.
    void SetAttribute(std::string_view name, std::string_view value);
    // Removes the first attribute with the name; false when there is none.
    bool RemoveAttribute(std::string_view name);
    // Removes the attribute at a position; false past the end.
    bool RemoveAttributeAt(int index);

    // The element and everything below it as indented text, without a declaration.
    std::string ToText() const;

private:
    friend class NXmlDocument;
    explicit NXmlElement(NXmlNodeData* node) : mNode(node) {}

    NXmlNodeData* mNode = nullptr;
};

class NXmlDocument {
public:
    NXmlDocument();
    ~NXmlDocument();
    NXmlDocument(NXmlDocument&&) noexcept;
    NXmlDocument& operator=(NXmlDocument&&) noexcept;
    NXmlDocument(const NXmlDocument&) = delete;
    NXmlDocument& operator=(const NXmlDocument&) = delete;

    // Reads a file. On any failure the document is empty and the status says why, so a caller
    // can tell a missing file (defaults apply) from a damaged one (report it, keep it).
    NXmlStatus LoadFile(const std::string& path);
    NXmlStatus LoadText(std::string_view text);
    // What the last failed load found, with the position of a parse error; empty after success.
    const std::string& GetLoadError() const;

    void Clear();

    // The document level: its child elements are the top-level elements.
    NXmlElement GetTop() const;
    // The first top-level element with the name; null when there is none.
    NXmlElement GetRoot(std::string_view name) const;
    // The same, but only for a document that begins with an XML declaration, which holds the
    // document's elements: null when there is no declaration.
    NXmlElement GetDeclaredRoot(std::string_view name) const;
    bool HasDeclaration() const;
    // Places the declaration <?xml version="..."?> at the head of the document (replacing one
    // that is there).
    void SetDeclaration(std::string_view version = "1.0");
    // Empties the document and gives it a declaration and one top-level element.
    NXmlElement CreateRoot(std::string_view name);

    // The whole document as indented text.
    std::string ToText() const;
    // Writes the document atomically. A name that no reader could parse back fails the save
    // before anything is written. On failure answers false and, when asked, why.
    bool SaveFile(const std::string& path, std::string* error = nullptr) const;

    // Writes one element with everything below it as a document of its own (a declaration, then
    // the element as the top-level element), atomically.
    static bool SaveElement(const NXmlElement& element, const std::string& path,
                            std::string* error = nullptr);

private:
    // Parses the bytes where they lie and keeps them; they come from the XML library's own
    // allocation function.
    NXmlStatus LoadOwnBuffer(char* bytes, size_t size);

    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace NUtils
