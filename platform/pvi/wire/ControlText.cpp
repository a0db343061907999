#include "platform/pvi/wire/ControlText.h"

#include <cctype>

namespace wire {

namespace {

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

// Reads a double-quoted value at text[pos] (which must be the opening quote).
bool ReadQuoted(std::string_view text, size_t& pos, std::string& value) {
    if (pos >= text.size() || text[pos] != '"')
        return false;
    const size_t end = text.find('"', pos + 1);
    if (end == std::string_view::npos)
        return false;
    value.assign(text.substr(pos + 1, end - pos - 1));
    pos = end + 1;
    return true;
}

}  // namespace

std::optional<std::string> ControlElement::Get(std::string_view key) const {
    for (const auto& [k, v] : attributes) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

bool ParseControlElement(std::string_view text, ControlElement& element, std::string& why) {
    element = ControlElement{};
    size_t pos = 0;
    if (text.size() < 3 || text[0] != '<' || text.substr(text.size() - 2) != "/>") {
        why = "an element starts with '<' and ends with '/>'";
        return false;
    }
    const std::string_view body = text.substr(1, text.size() - 3);
    while (pos < body.size() && IsNameChar(body[pos]))
        ++pos;
    if (pos == 0) {
        why = "the element has no name";
        return false;
    }
    element.name.assign(body.substr(0, pos));
    if (pos < body.size() && body[pos] == '=') {
        ++pos;
        std::string value;
        if (!ReadQuoted(body, pos, value)) {
            why = "the element's value is not in double quotes";
            return false;
        }
        element.value = value;
    }
    while (pos < body.size()) {
        if (body[pos] != ' ') {
            why = "attributes are separated by blanks";
            return false;
        }
        while (pos < body.size() && body[pos] == ' ')
            ++pos;
        if (pos == body.size())
            break;
        const size_t keyStart = pos;
        while (pos < body.size() && IsNameChar(body[pos]))
            ++pos;
        if (pos == keyStart || pos >= body.size() || body[pos] != '=') {
            why = "an attribute is key=\"value\"";
            return false;
        }
        std::string key(body.substr(keyStart, pos - keyStart));
        ++pos;
        std::string value;
        if (!ReadQuoted(body, pos, value)) {
            why = "the value of " + key + " is not in double quotes";
            return false;
        }
        element.attributes.emplace_back(std::move(key), std::move(value));
    }
    return true;
}

std::string FormatControlElement(
    std::string_view name, const std::optional<std::string>& value,
    const std::vector<std::pair<std::string, std::string>>& attributes) {
    auto clean = [](std::string text) {
        for (char& c : text) {
            if (c == '"')
                c = '\'';
        }
        return text;
    };
    std::string out = "<";
    out.append(name);
    if (value)
        out += "=\"" + clean(*value) + "\"";
    for (const auto& [k, v] : attributes)
        out += " " + k + "=\"" + clean(v) + "\"";
    out += "/>";
    return out;
}

bool ControlSplitter::Next(std::string& element) {
    if (mOverlong)
        return false;
    size_t start = 0;
    while (start < mBuffer.size() && (mBuffer[start] == ' ' || mBuffer[start] == '\r' ||
                                      mBuffer[start] == '\n' || mBuffer[start] == '\t'))
        ++start;
    bool quoted = false;
    for (size_t i = start; i < mBuffer.size(); ++i) {
        const char c = mBuffer[i];
        if (c == '"')
            quoted = !quoted;
        if (!quoted && c == '/' && i + 1 < mBuffer.size() && mBuffer[i + 1] == '>') {
            if (i + 2 - start > mMax) {
                mOverlong = true;
                return false;
            }
            element = mBuffer.substr(start, i + 2 - start);
            mBuffer.erase(0, i + 2);
            return true;
        }
    }
    if (mBuffer.size() - start > mMax)
        mOverlong = true;
    return false;
}

std::vector<std::pair<std::string, std::string>> ParseDescription(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> words;
    size_t pos = 0;
    int depth = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos >= text.size())
            break;
        std::string key;
        std::string value;
        bool hasValue = false;
        const int depthAtStart = depth;
        while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') {
            const char c = text[pos];
            if (c == '{') {
                ++depth;
                ++pos;
                continue;
            }
            if (c == '}') {
                if (depth > 0)
                    --depth;
                ++pos;
                continue;
            }
            if (c == '=' && !hasValue) {
                hasValue = true;
                ++pos;
                if (pos < text.size() && text[pos] == '"') {
                    const size_t end = text.find('"', pos + 1);
                    const size_t stop = end == std::string_view::npos ? text.size() : end;
                    value.assign(text.substr(pos + 1, stop - pos - 1));
                    pos = end == std::string_view::npos ? text.size() : end + 1;
                }
                continue;
            }
            if (hasValue)
                value.push_back(c);
            else
                key.push_back(c);
            ++pos;
        }
        // A word that opens a structure member ("{.Name") or lies inside one is no key.
        if (depthAtStart == 0 && !key.empty() && key[0] != '.')
            words.emplace_back(std::move(key), std::move(value));
    }
    return words;
}

std::optional<std::string> DescriptionValue(std::string_view text, std::string_view key) {
    for (auto& [k, v] : ParseDescription(text)) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

}  // namespace wire
