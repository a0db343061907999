#include "src/utils/setup/NSetupParser.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"
#include "src/utils/io/NAtomicFile.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupAddress.h"
#include "src/utils/setup/NSetupGroup.h"

namespace {

const NLogSource kLog("NXmlSetupParser");

// Escapes a text the way the XML writer does. Texts without a character that needs escaping
// (the usual case) are copied; the others are escaped by the XML writer itself, so the bytes
// stay exactly what the document writer gives.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == '&' || c == '<' || c == '>' ||
               c == '"' || c == '\'';
    });
    if (plain) {
        out.append(text);
        return;
    }
    NUtils::NXmlDocument doc;
    NUtils::NXmlElement e = doc.GetTop().AppendChild("e");
    if (attribute) {
        e.AppendAttribute("a", text);
        const std::string printed = e.ToText();  // <e a="..." />
        const size_t open = printed.find('"');
        const size_t close = printed.rfind('"');
        out.append(printed, open + 1, close - open - 1);
    } else {
        e.AppendText(text);
        const std::string printed = e.ToText();  // <e>...</e>
        const size_t open = printed.find('>');
        const size_t close = printed.rfind("</");
        out.append(printed, open + 1, close - open - 1);
    }
}

void AppendAttribute(std::string& out, const char* name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscaped(out, value, true);
    out += '"';
}

// An integer as "%d" prints it.
std::string IntText(int32_t value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// The document text is built in one pass, laid out as the XML writer lays out an indented
// document: one element per line, a tab per level, a parameter's text on its element's line.
void WriteGroup(std::string& out, const NSetupGroup& group, int depth,
                std::vector<NXmlSetupParser::NWritten>& written) {
    out += '\n';
    out.append(static_cast<size_t>(depth), '\t');
    out += '<';
    out += group.GetName();
    bool open = false;  // whether the element got a child and so a closing tag
    const auto openElement = [&out, &open] {
        if (!open) {
            out += '>';
            open = true;
        }
    };
    for (int i = 0; i < group.GetParamCount(); ++i) {
        NParam* p = group.GetParam(i);
        // Taken before the value, so a change made while the file is written keeps its flag.
        written.push_back({p, p->GetChangeCount()});
        const std::string name = p->GetName();
        if (!NUtils::IsValidXmlName(name)) {
            // One such name would make the whole file unreadable: leave this one out.
            NLog::Write(kLog, NLogCategory::Params, 1,
                        "Parameter \"%s\" of group \"%s\" cannot be stored: not a valid name",
                        name.c_str(), group.GetName().c_str());
            continue;
        }
        openElement();
        const std::string text = p->ToText();
        out += '\n';
        out.append(static_cast<size_t>(depth + 1), '\t');
        out += '<';
        out += name;
        AppendAttribute(out, "valid", p->IsValid() ? "yes" : "no");
        AppendAttribute(out, "empty", p->IsEmpty() ? "yes" : "no");
        if (const auto* ip = dynamic_cast<const NIntParam*>(p)) {
            AppendAttribute(out, "min", IntText(ip->GetMin()));
            AppendAttribute(out, "max", IntText(ip->GetMax()));
        } else if (const auto* dp = dynamic_cast<const NDoubleParam*>(p)) {
            AppendAttribute(out, "min", NUtils::FormatFixed(dp->GetMin()));
            AppendAttribute(out, "max", NUtils::FormatFixed(dp->GetMax()));
        }
        if (text.empty()) {
            out += " />";
        } else {
            out += '>';
            AppendEscaped(out, text, false);
            out += "</";
            out += name;
            out += '>';
        }
    }
    for (int i = 0; i < group.GetGroupCount(); ++i) {
        const NSetupGroup& sub = *group.GetGroup(i);
        if (!NUtils::IsValidXmlName(sub.GetName())) {
            NLog::Write(kLog, NLogCategory::Params, 1,
                        "Group \"%s\" cannot be stored: not a valid name", sub.GetName().c_str());
            continue;
        }
        openElement();
        WriteGroup(out, sub, depth + 1, written);
    }
    if (!open) {
        out += " />";
        return;
    }
    out += '\n';
    out.append(static_cast<size_t>(depth), '\t');
    out += "</";
    out += group.GetName();
    out += '>';
}

// What a load does to one parameter, gathered before anything is applied, so that observers
// called by the load may change the tree without disturbing the walk.
struct Apply {
    NParam* param;
    bool valid;
    bool empty;
    bool hasText;
    std::string text;
};

// The child elements of one element by name, so that a group of many parameters is not
// searched from the start for each of them. Answers what FindChild answers: the first child
// element of the name, letter case ignored.
class ChildIndex {
public:
    explicit ChildIndex(const NUtils::NXmlElement& element) : mElement(element) {
        int count = 0;
        for (NUtils::NXmlElement e = element.GetFirstChild(); e; e = e.GetNextSibling()) {
            ++count;
        }
        if (count < kIndexFrom) {
            return;
        }
        mIndexed = true;
        mFirst.reserve(static_cast<size_t>(count));
        for (NUtils::NXmlElement e = element.GetFirstChild(); e; e = e.GetNextSibling()) {
            mFirst.try_emplace(Lower(e.GetName()), e);
        }
    }

    NUtils::NXmlElement Find(const std::string& name) const {
        if (!mIndexed) {
            return mElement.FindChild(name);
        }
        const auto found = mFirst.find(Lower(name));
        return found != mFirst.end() ? found->second : NUtils::NXmlElement();
    }

private:
    // Below this many children a plain search is cheaper than building the index.
    static constexpr int kIndexFrom = 8;

    static std::string Lower(std::string text) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return text;
    }

    NUtils::NXmlElement mElement;
    bool mIndexed = false;
    std::unordered_map<std::string, NUtils::NXmlElement> mFirst;
};

// Whether the text is a number outside the limits of the parameter (an integer or a real): a
// save writes such a value with valid "no", as the parameter keeps it so that saving loses
// nothing.
bool IsOutsideLimits(const NParam& param, const std::string& text) {
    if (const auto* ip = dynamic_cast<const NIntParam*>(&param)) {
        return ip->IsOutsideLimits(text);
    }
    if (const auto* dp = dynamic_cast<const NDoubleParam*>(&param)) {
        return dp->IsOutsideLimits(text);
    }
    return false;
}

void ReadGroup(const NUtils::NXmlElement& element, const NSetupGroup& group,
               std::vector<Apply>& actions) {
    const ChildIndex children(element);
    for (int i = 0; i < group.GetParamCount(); ++i) {
        NParam* p = group.GetParam(i);
        const NUtils::NXmlElement e = children.Find(p->GetName());
        if (e.IsNull()) {
            continue;
        }
        const std::optional<std::string> text = e.GetText();
        actions.push_back({p, e.GetAttributeOr("valid", "") == "yes",
                           e.GetAttributeOr("empty", "") == "yes", text.has_value(),
                           text.value_or("")});
    }
    for (int i = 0; i < group.GetGroupCount(); ++i) {
        const NSetupGroup& sub = *group.GetGroup(i);
        const NUtils::NXmlElement e = children.Find(sub.GetName());
        if (!e.IsNull()) {
            ReadGroup(e, sub, actions);
        }
    }
}

}  // namespace

NUtils::NXmlStatus NXmlSetupParser::Read(const std::string& path, NSetupFile& file,
                                         const NSetupAddress& address, std::string* error) {
    NUtils::NXmlDocument doc;
    const NUtils::NXmlStatus status = doc.LoadFile(path);
    if (status != NUtils::NXmlStatus::Ok) {
        if (error != nullptr) {
            *error = doc.GetLoadError();
        }
        return status;
    }
    // A document without the declaration or without "root" holds nothing for us.
    NUtils::NXmlElement element = doc.GetDeclaredRoot("root");
    NSetupGroup* group = &file;
    for (const std::string& part : address.GetParts()) {
        NSetupGroup* sub = group->FindGroup(part);
        if (sub == nullptr) {
            sub = group->AddGroup(new NSetupGroup(part));
        }
        group = sub;
        element = element.FindChild(part);
    }
    if (element.IsNull()) {
        return status;
    }
    std::vector<Apply> actions;
    ReadGroup(element, *group, actions);
    for (const Apply& a : actions) {
        a.param->SetValid(a.valid);
        a.param->SetEmpty(a.empty);
        if (a.hasText && a.valid && !a.empty) {
            a.param->SetFromText(a.text, false, 0, true);
        } else if (a.hasText && !a.valid && !a.empty && IsOutsideLimits(*a.param, a.text)) {
            // A value saved as not valid because it lies outside the limits is read back (and
            // stays not valid), so that the next save still holds it. Any other element marked
            // not valid changes only the flags.
            a.param->SetFromText(a.text, false, 0, true);
        }
    }
    return status;
}

bool NXmlSetupParser::Write(const std::string& path, NSetupFile& file, std::string* error) {
    return WriteSnapshot(path, TakeSnapshot(file), error);
}

NXmlSetupParser::NSnapshot NXmlSetupParser::TakeSnapshot(NSetupFile& file) {
    NSnapshot snapshot;
    snapshot.text = "<?xml version=\"1.0\"?>";
    WriteGroup(snapshot.text, file, 0, snapshot.written);
    snapshot.text += '\n';
    return snapshot;
}

bool NXmlSetupParser::WriteSnapshot(const std::string& path, const NSnapshot& snapshot,
                                    std::string* error) {
    // Every name in the text was checked on the way, so it can be written as it is.
    if (!NUtils::WriteFileAtomically(path, snapshot.text, error)) {
        return false;
    }
    for (const NWritten& w : snapshot.written) {
        w.param->ClearChangedIf(w.changeCount);
    }
    return true;
}

std::string NXmlSetupParser::ToText(NSetupFile& file) {
    return TakeSnapshot(file).text;
}
