#pragma once
// The two text syntaxes of the platform links.
//
// Control elements: '<' Name ['=' "value"] {' ' key '=' "value"} '/>', one request or reply per
// element, no line ends (the control ports of plcsim and racsim).
//
// Descriptions: blank-separated key=value words whose value may be double-quoted (PVI object,
// link and init descriptions). Words inside braces describe members of a structure and belong
// to no top-level key.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wire {

struct ControlElement {
    std::string name;
    std::optional<std::string> value;  // the value after the name, as in <Command="10"/>
    std::vector<std::pair<std::string, std::string>> attributes;

    // The attribute's value, or empty when absent.
    std::optional<std::string> Get(std::string_view key) const;
    bool Has(std::string_view key) const { return Get(key).has_value(); }
};

// Parses one element. Answers false with the reason for anything outside the syntax.
bool ParseControlElement(std::string_view text, ControlElement& element, std::string& why);

// Writes an element; a quote inside a value becomes an apostrophe so the element stays whole.
std::string FormatControlElement(
    std::string_view name, const std::optional<std::string>& value,
    const std::vector<std::pair<std::string, std::string>>& attributes = {});

// Cuts a byte stream into elements, each complete at its "/>" outside quotes. An element longer
// than the limit makes the stream overlong: the owner closes the connection.
class ControlSplitter {
public:
    explicit ControlSplitter(size_t maxElement = 4096) : mMax(maxElement) {}
    void Feed(std::string_view bytes) { mBuffer.append(bytes); }
    // Takes the next complete element (leading blanks and line ends dropped).
    bool Next(std::string& element);
    bool Overlong() const { return mOverlong; }

private:
    size_t mMax;
    std::string mBuffer;
    bool mOverlong = false;
};

// One key=value word of a description, in order; a value in quotes loses its quotes.
std::vector<std::pair<std::string, std::string>> ParseDescription(std::string_view text);

// The value of the first top-level key, or nothing.
std::optional<std::string> DescriptionValue(std::string_view text, std::string_view key);

}  // namespace wire
