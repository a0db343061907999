/*
 * Wraps the pugixml tree in two classes: NXmlDocument owns the tree, and NXmlElement is a bare
 * node pointer into it that must not be used once the document is cleared, reloaded or destroyed.
 * Loading reads the file into a buffer that the document parses in place and keeps; the outcome is
 * a status, with the reason in the load error. Saving prints the tree, checks that its names can
 * be read back, and replaces the file through WriteFileAtomically. Lookups by name ignore ASCII
 * case, and a null element can be asked anything: it answers with an empty, zero or false result.
 */
#include "src/utils/io/NXml.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>
#include <utility>

#include "src/utils/core/NFormat.h"
#include "src/utils/io/NAtomicFile.h"

namespace NUtils {

namespace {

// The handles carry the parser's node pointer under a type of our own.
pugi::xml_node Node(NXmlNodeData* data) {
    return pugi::xml_node(reinterpret_cast<pugi::xml_node_struct*>(data));
}

NXmlNodeData* Data(const pugi::xml_node& node) {
    return reinterpret_cast<NXmlNodeData*>(node.internal_object());
}

char Lower(char c) {
    // Only A to Z are folded, so the result does not depend on the locale, and the bytes of
    // non-ASCII letters must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsElement(const pugi::xml_node& node) {
    return node.type() == pugi::node_element;
}

bool IsText(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Removes every child of the node that the test picks.
void RemoveChildrenWhere(pugi::xml_node node, bool (*picks)(const pugi::xml_node&)) {
    pugi::xml_node c = node.first_child();
    while (c) {
        // Taken before the removal, which frees c and with it the link to the next node.
        pugi::xml_node next = c.next_sibling();
        if (picks(c)) {
            node.remove_child(c);
        }
        c = next;
    }
}

// Options that keep the declaration (readers ask whether there is one) and keep a text made
// of blanks only when it is an element's only content (a text value of one space survives).
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
// format_no_declaration only stops pugixml from adding a declaration of its own; a declaration
// node in the tree is still printed.
constexpr unsigned kFormatOptions = pugi::format_indent | pugi::format_no_declaration;

pugi::xml_attribute FindAttribute(const pugi::xml_node& node, std::string_view name) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (XmlNamesEqual(a.name(), name)) {
            return a;
        }
    }
    return pugi::xml_attribute();
}

pugi::xml_attribute AttributeAt(const pugi::xml_node& node, int index) {
    if (index < 0) {
        return pugi::xml_attribute();
    }
    pugi::xml_attribute a = node.first_attribute();
    for (int i = 0; a && i < index; ++i) {
        a = a.next_attribute();
    }
    return a;
}

bool IsNameStart(unsigned char c) {
    // Bytes from 0x80 up are accepted as they are, so non-ASCII UTF-8 names pass without being
    // decoded.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The first name below the node that a reader could not parse back; none when all are good.
std::optional<std::string> FindBadName(const pugi::xml_node& node) {
    // Goes depth first through the elements and their attributes; the starting node's own name is
    // not checked.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (!IsElement(child)) {
            continue;
        }
        if (!IsValidXmlName(child.name())) {
            return child.name();
        }
        for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
            if (!IsValidXmlName(a.name())) {
                return a.name();
            }
        }
        std::optional<std::string> bad = FindBadName(child);
        if (bad) {
            return bad;
        }
    }
    return std::nullopt;
}

std::string Print(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "\t", kFormatOptions, pugi::encoding_utf8);
    return out.str();
}

bool SaveText(const pugi::xml_node& top, const std::string& text, const std::string& path,
              std::string* error) {
    // Names are checked before the write, so a refused tree leaves the file at the path as it was.
    const std::optional<std::string> bad = FindBadName(top);
    if (bad) {
        if (error != nullptr) {
            *error = "the name \"" + *bad + "\" cannot be written to " + path;
        }
        return false;
    }
    return WriteFileAtomically(path, text, error);
}

}  // namespace

const char* NXmlStatusText(NXmlStatus status) {
    switch (status) {
        case NXmlStatus::Ok:
            return "ok";
        case NXmlStatus::Missing:
            return "missing";
        case NXmlStatus::Unreadable:
            return "unreadable";
        case NXmlStatus::Empty:
            return "empty";
        case NXmlStatus::Malformed:
            return "malformed";
    }
    return "unknown";
}

bool XmlNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool IsValidXmlName(std::string_view name) {
    // The first byte has the narrower set: "a1" is a name, "1a" and "-a" are not.
    if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    for (char c : name) {
        if (!IsNameChar(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// ---- NXmlElement ----

std::string NXmlElement::GetName() const {
    return IsNull() ? std::string() : Node(mNode).name();
}

// The view points into the tree, so it lasts only until the element is renamed or its document is
// cleared or destroyed.
std::string_view NXmlElement::GetNameView() const {
    return IsNull() ? std::string_view() : std::string_view(Node(mNode).name());
}

bool NXmlElement::IsNamed(std::string_view name) const {
    return !IsNull() && XmlNamesEqual(Node(mNode).name(), name);
}

void NXmlElement::SetName(std::string_view name) {
    if (!IsNull()) {
        // pugixml wants a terminated C string, which a string_view need not be; the same holds for
        // the other setters.
        Node(mNode).set_name(std::string(name).c_str());
    }
}

int NXmlElement::GetChildCount() const {
    int count = 0;
    for (NXmlElement e = GetFirstChild(); e; e = e.GetNextSibling()) {
        ++count;
    }
    return count;
}

int NXmlElement::GetChildCount(std::string_view name) const {
    int count = 0;
    for (NXmlElement e = GetFirstChild(); e; e = e.GetNextSibling()) {
        count += e.IsNamed(name) ? 1 : 0;
    }
    return count;
}

// The index counts elements only, not text or comments. Each call walks from the first child, so a
// loop over all children is cheaper with GetNextSibling.
NXmlElement NXmlElement::GetChild(int index) const {
    if (index < 0) {
        return NXmlElement();
    }
    NXmlElement e = GetFirstChild();
    for (int i = 0; e && i < index; ++i) {
        e = e.GetNextSibling();
    }
    return e;
}

NXmlElement NXmlElement::FindChild(std::string_view name, int n) const {
    if (n < 0) {
        return NXmlElement();
    }
    for (NXmlElement e = GetFirstChild(); e; e = e.GetNextSibling()) {
        // The count drops only on a name match, as && stops before it otherwise. With n = 1 the
        // first match lowers it to 0 and the second is returned.
        if (e.IsNamed(name) && n-- == 0) {
            return e;
        }
    }
    return NXmlElement();
}

// Counts the other child elements on the way too, so the answer is an index for GetChild: with
// children x, y, z the name "y" gives 1.
int NXmlElement::FindChildPosition(std::string_view name) const {
    int position = 0;
    for (NXmlElement e = GetFirstChild(); e; e = e.GetNextSibling(), ++position) {
        if (e.IsNamed(name)) {
            return position;
        }
    }
    return -1;
}

// This and GetNextSibling are the element-only steps that the counting and finding methods are
// built on, which is why those never see text or comments.
NXmlElement NXmlElement::GetFirstChild() const {
    if (IsNull()) {
        return NXmlElement();
    }
    for (pugi::xml_node c = Node(mNode).first_child(); c; c = c.next_sibling()) {
        if (IsElement(c)) {
            return NXmlElement(Data(c));
        }
    }
    return NXmlElement();
}

NXmlElement NXmlElement::GetNextSibling() const {
    if (IsNull()) {
        return NXmlElement();
    }
    for (pugi::xml_node c = Node(mNode).next_sibling(); c; c = c.next_sibling()) {
        if (IsElement(c)) {
            return NXmlElement(Data(c));
        }
    }
    return NXmlElement();
}

NXmlElement NXmlElement::GetNextSibling(std::string_view name) const {
    for (NXmlElement e = GetNextSibling(); e; e = e.GetNextSibling()) {
        if (e.IsNamed(name)) {
            return e;
        }
    }
    return NXmlElement();
}

NXmlElement NXmlElement::GetParent() const {
    if (IsNull()) {
        return NXmlElement();
    }
    // For the root element this is the document node, the one GetTop answers; that node itself has
    // no parent.
    pugi::xml_node parent = Node(mNode).parent();
    return parent ? NXmlElement(Data(parent)) : NXmlElement();
}

NXmlElement NXmlElement::AppendChild(std::string_view name) {
    if (IsNull()) {
        return NXmlElement();
    }
    pugi::xml_node child = Node(mNode).append_child(pugi::node_element);
    if (!child) {
        return NXmlElement();
    }
    child.set_name(std::string(name).c_str());
    return NXmlElement(Data(child));
}

// Copies the whole subtree, so the source may belong to another document and stays unchanged.
NXmlElement NXmlElement::AppendCopy(const NXmlElement& source) {
    if (IsNull() || source.IsNull()) {
        return NXmlElement();
    }
    pugi::xml_node copy = Node(mNode).append_copy(Node(source.mNode));
    return copy ? NXmlElement(Data(copy)) : NXmlElement();
}

bool NXmlElement::RemoveChild(const NXmlElement& child) {
    // Only a direct child is removed, not a deeper descendant. After success the child handle and
    // any handles below it point to freed nodes.
    if (IsNull() || child.IsNull() || Node(child.mNode).parent() != Node(mNode)) {
        return false;
    }
    return Node(mNode).remove_child(Node(child.mNode));
}

void NXmlElement::RemoveChildElements() {
    if (IsNull()) {
        return;
    }
    RemoveChildrenWhere(Node(mNode), IsElement);
}

std::optional<std::string> NXmlElement::GetText() const {
    if (IsNull()) {
        return std::nullopt;
    }
    // Answers only the first text or CDATA child, so text that follows a child element is not
    // included. No such child gives none, which can be told apart from an empty value.
    for (pugi::xml_node c = Node(mNode).first_child(); c; c = c.next_sibling()) {
        if (IsText(c)) {
            return std::string(c.value());
        }
    }
    return std::nullopt;
}

std::string NXmlElement::GetTextOr(std::string_view fallback) const {
    std::optional<std::string> text = GetText();
    return text ? *text : std::string(fallback);
}

void NXmlElement::AppendText(std::string_view text) {
    if (!IsNull() && !text.empty()) {
        // Becomes a node of its own at the end; if the element already has text, GetText goes on
        // answering the earlier piece.
        Node(mNode).append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
    }
}

void NXmlElement::SetText(std::string_view text) {
    if (IsNull()) {
        return;
    }
    pugi::xml_node node = Node(mNode);
    // Old text goes wherever it stood among the children, and the new text is put in front of
    // them. Empty text adds no node, so GetText then answers none, not "".
    RemoveChildrenWhere(node, IsText);
    if (!text.empty()) {
        node.prepend_child(pugi::node_pcdata).set_value(std::string(text).c_str());
    }
}

int NXmlElement::GetAttributeCount() const {
    int count = 0;
    if (!IsNull()) {
        for (pugi::xml_attribute a = Node(mNode).first_attribute(); a; a = a.next_attribute()) {
            ++count;
        }
    }
    return count;
}

std::string NXmlElement::GetAttributeName(int index) const {
    if (IsNull()) {
        return std::string();
    }
    pugi::xml_attribute a = AttributeAt(Node(mNode), index);
    return a ? std::string(a.name()) : std::string();
}

std::optional<std::string> NXmlElement::GetAttribute(std::string_view name) const {
    if (IsNull()) {
        return std::nullopt;
    }
    pugi::xml_attribute a = FindAttribute(Node(mNode), name);
    if (!a) {
        return std::nullopt;
    }
    return std::string(a.value());
}

std::string NXmlElement::GetAttributeOr(std::string_view name, std::string_view fallback) const {
    std::optional<std::string> value = GetAttribute(name);
    return value ? *value : std::string(fallback);
}

bool NXmlElement::HasAttribute(std::string_view name) const {
    return GetAttribute(name).has_value();
}

void NXmlElement::AppendAttribute(std::string_view name, std::string_view value) {
    if (!IsNull()) {
        Node(mNode)
            .append_attribute(std::string(name).c_str())
            .set_value(std::string(value).c_str());
    }
}

void NXmlElement::SetAttribute(std::string_view name, std::string_view value) {
    if (IsNull()) {
        return;
    }
    pugi::xml_attribute a = FindAttribute(Node(mNode), name);
    if (a) {
        // Keeps the attribute's spelling and place: setting "ID" where "id" exists changes the
        // value of "id".
        a.set_value(std::string(value).c_str());
    } else {
        AppendAttribute(name, value);
    }
}

bool NXmlElement::RemoveAttribute(std::string_view name) {
    if (IsNull()) {
        return false;
    }
    pugi::xml_attribute a = FindAttribute(Node(mNode), name);
    return a && Node(mNode).remove_attribute(a);
}

bool NXmlElement::RemoveAttributeAt(int index) {
    if (IsNull()) {
        return false;
    }
    pugi::xml_attribute a = AttributeAt(Node(mNode), index);
    return a && Node(mNode).remove_attribute(a);
}

std::string NXmlElement::ToText() const {
    return IsNull() ? std::string() : Print(Node(mNode));
}

// ---- NXmlDocument ----

struct NXmlDocument::Impl {
    pugi::xml_document doc;
    std::string loadError;
};

NXmlDocument::NXmlDocument() : mImpl(std::make_unique<Impl>()) {}
NXmlDocument::~NXmlDocument() = default;
// Moves only the pointer to the Impl, so elements stay valid and belong to the new object. The
// moved-from document holds no Impl and may only be assigned to or destroyed.
NXmlDocument::NXmlDocument(NXmlDocument&&) noexcept = default;
NXmlDocument& NXmlDocument::operator=(NXmlDocument&&) noexcept = default;

NXmlStatus NXmlDocument::LoadFile(const std::string& path) {
    Clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        // Saved at once, as building the message may change errno.
        const int code = errno;
        mImpl->loadError = path + ": " + std::strerror(code);
        return code == ENOENT ? NXmlStatus::Missing : NXmlStatus::Unreadable;
    }
    // Only a regular file is a document: a folder opens for reading on Linux, and its "size"
    // is meaningless.
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(file);
        mImpl->loadError = path + ": not a regular file";
        return NXmlStatus::Unreadable;
    }
    // Read straight into a buffer that the document then parses where it lies and keeps: a
    // catalogue runs to tens of megabytes, and every copy of it is memory to fill.
    const auto size = static_cast<size_t>(st.st_size);
    // Comes from pugixml's allocator because the document later frees it with the matching
    // function. The extra byte keeps the request above zero for an empty file.
    auto* bytes = static_cast<char*>(pugi::get_memory_allocation_function()(size + 1));
    if (bytes == nullptr) {
        std::fclose(file);
        mImpl->loadError = path + ": out of memory";
        return NXmlStatus::Unreadable;
    }
    size_t got = 0;
    while (got < size) {
        const size_t n = std::fread(bytes + got, 1, size - got, file);
        // Either the end of the file or an error; ferror tells them apart further down. A file
        // that shrank is parsed with the bytes it still had.
        if (n == 0) {
            break;
        }
        got += n;
    }
    // A file that grew since its size was taken is read on to its end.
    std::string more;
    char buffer[65536];
    for (size_t n = 0; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) {
        more.append(buffer, n);
    }
    // Asked before fclose, after which the stream can no longer be used.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        pugi::get_memory_deallocation_function()(bytes);
        mImpl->loadError = path + ": read error";
        return NXmlStatus::Unreadable;
    }
    NXmlStatus status = NXmlStatus::Ok;
    if (!more.empty()) {
        // With a recorded size of 100 and 30 bytes added since, the first read gives 100, the
        // second 30, and all 130 are parsed as one text. The first buffer is freed before LoadText
        // makes its own.
        std::string whole(bytes, got);
        pugi::get_memory_deallocation_function()(bytes);
        whole += more;
        status = LoadText(whole);
    } else {
        status = LoadOwnBuffer(bytes, got);
    }
    if (status != NXmlStatus::Ok) {
        mImpl->loadError = path + ": " + mImpl->loadError;
    }
    return status;
}

NXmlStatus NXmlDocument::LoadOwnBuffer(char* bytes, size_t size) {
    // A text of nothing or only blanks is reported as Empty instead of Malformed; a size of 0
    // takes this way too. The document has not taken the buffer yet, so it is freed here.
    if (std::string_view(bytes, size).find_first_not_of(" \t\r\n") == std::string_view::npos) {
        pugi::get_memory_deallocation_function()(bytes);
        mImpl->loadError = "no content";
        return NXmlStatus::Empty;
    }
    // The document owns the buffer from here on, whatever the parse finds.
    pugi::xml_parse_result result =
        mImpl->doc.load_buffer_inplace_own(bytes, size, kParseOptions, pugi::encoding_auto);
    if (!result) {
        mImpl->loadError = FormatC("%s at offset %lld", result.description(),
                                   static_cast<long long>(result.offset));
        // A failed parse can leave the nodes read so far, so they are dropped and the document has
        // no root. The reset does not touch loadError.
        mImpl->doc.reset();
        return NXmlStatus::Malformed;
    }
    return NXmlStatus::Ok;
}

NXmlStatus NXmlDocument::LoadText(std::string_view text) {
    // The text must not view this document's own names, for Clear frees them before the copy is
    // taken.
    Clear();
    // A copy the document keeps, as the XML library would make itself.
    auto* bytes = static_cast<char*>(pugi::get_memory_allocation_function()(text.size() + 1));
    if (bytes == nullptr) {
        mImpl->loadError = "out of memory";
        return NXmlStatus::Unreadable;
    }
    std::memcpy(bytes, text.data(), text.size());
    return LoadOwnBuffer(bytes, text.size());
}

const std::string& NXmlDocument::GetLoadError() const {
    return mImpl->loadError;
}

void NXmlDocument::Clear() {
    mImpl->doc.reset();
    mImpl->loadError.clear();
}

NXmlElement NXmlDocument::GetTop() const {
    // The document node, not the root element: it is non-null even in an empty document, and the
    // root is its child.
    return NXmlElement(Data(mImpl->doc));
}

NXmlElement NXmlDocument::GetRoot(std::string_view name) const {
    return GetTop().FindChild(name);
}

bool NXmlDocument::HasDeclaration() const {
    for (pugi::xml_node c = mImpl->doc.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_declaration) {
            return true;
        }
        // A declaration can only stand before the root, so the first element ends the search.
        if (IsElement(c)) {
            return false;
        }
    }
    return false;
}

NXmlElement NXmlDocument::GetDeclaredRoot(std::string_view name) const {
    return HasDeclaration() ? GetRoot(name) : NXmlElement();
}

void NXmlDocument::SetDeclaration(std::string_view version) {
    pugi::xml_node doc = mImpl->doc;
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_declaration) {
            // Any other attributes of the old declaration, such as its encoding, go with it. The
            // loop has to end here, since c is now freed.
            doc.remove_child(c);
            break;
        }
    }
    // Prepended, since XML allows the declaration only at the very start.
    pugi::xml_node declaration = doc.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value(std::string(version).c_str());
}

NXmlElement NXmlDocument::CreateRoot(std::string_view name) {
    Clear();
    SetDeclaration("1.0");
    return GetTop().AppendChild(name);
}

std::string NXmlDocument::ToText() const {
    std::ostringstream out;
    mImpl->doc.save(out, "\t", kFormatOptions, pugi::encoding_utf8);
    return out.str();
}

bool NXmlDocument::SaveFile(const std::string& path, std::string* error) const {
    return SaveText(mImpl->doc, ToText(), path, error);
}

bool NXmlDocument::SaveElement(const NXmlElement& element, const std::string& path,
                               std::string* error) {
    if (element.IsNull()) {
        if (error != nullptr) {
            *error = "no element to write to " + path;
        }
        return false;
    }
    // The subtree is copied into a document of its own so that the file gets a declaration and a
    // single root; the element's own document is not changed.
    NXmlDocument copy;
    copy.SetDeclaration("1.0");
    copy.GetTop().AppendCopy(element);
    return copy.SaveFile(path, error);
}

}  // namespace NUtils
