/*
 * Saves a tree of groups and parameters as an XML document and loads such a document back into the
 * tree. Both directions walk the groups recursively and gather a list on the way, which is worked
 * through only after the walk. For a save the list holds change counts, used to clear change flags
 * once the file is stored; for a load it holds the flags and texts to apply. An address lets a
 * load start at a group further down.
 */
#include "src/utils/NSetupParser.h"

#include <utility>
#include <vector>

#include "src/utils/NFormat.h"
#include "src/utils/NLog.h"
#include "src/utils/NParam.h"
#include "src/utils/NSetupAddress.h"
#include "src/utils/NSetupGroup.h"

namespace {

const NLogSource kLog("NXmlSetupParser");

// A parameter written into a document, with its change count when its value was taken.
struct Written {
    NParam* param;
    uint64_t changeCount;
};

// Adds one element for the group under the parent and passes that element on to the subgroups, so
// the nesting of the document follows the tree.
void WriteGroup(NUtils::NXmlElement parent, const NSetupGroup& group,
                std::vector<Written>& written) {
    NUtils::NXmlElement element = parent.AppendChild(group.GetName());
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
        NUtils::NXmlElement e = element.AppendChild(name);
        e.AppendText(p->ToText());
        e.AppendAttribute("valid", p->IsValid() ? "yes" : "no");
        e.AppendAttribute("empty", p->IsEmpty() ? "yes" : "no");
        // Limits go into the document for the two numeric kinds only. ReadGroup does not look at
        // them, so a load never changes a parameter's limits.
        if (const auto* ip = dynamic_cast<const NIntParam*>(p)) {
            e.AppendAttribute("min", NUtils::FormatC("%d", ip->GetMin()));
            e.AppendAttribute("max", NUtils::FormatC("%d", ip->GetMax()));
        } else if (const auto* dp = dynamic_cast<const NDoubleParam*>(p)) {
            e.AppendAttribute("min", NUtils::FormatC("%f", dp->GetMin()));
            e.AppendAttribute("max", NUtils::FormatC("%f", dp->GetMax()));
        }
    }
    for (int i = 0; i < group.GetGroupCount(); ++i) {
        const NSetupGroup& sub = *group.GetGroup(i);
        // The check comes before the descent, so a group with an unusable name is left out with
        // its whole branch. The parameters in it never reach the list and keep their change flags.
        if (!NUtils::IsValidXmlName(sub.GetName())) {
            NLog::Write(kLog, NLogCategory::Params, 1,
                        "Group \"%s\" cannot be stored: not a valid name", sub.GetName().c_str());
            continue;
        }
        WriteGroup(element, sub, written);
    }
}

NUtils::NXmlDocument BuildDocument(NSetupFile& file, std::vector<Written>& written) {
    NUtils::NXmlDocument doc;
    doc.SetDeclaration("1.0");
    WriteGroup(doc.GetTop(), file, written);
    return doc;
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

// The walk follows the tree, not the document: an element that matches no parameter or group is
// passed over, and a parameter without an element is not touched by the load.
void ReadGroup(const NUtils::NXmlElement& element, const NSetupGroup& group,
               std::vector<Apply>& actions) {
    for (int i = 0; i < group.GetParamCount(); ++i) {
        NParam* p = group.GetParam(i);
        const NUtils::NXmlElement e = element.FindChild(p->GetName());
        if (e.IsNull()) {
            continue;
        }
        const std::optional<std::string> text = e.GetText();
        // Only the exact text "yes" counts. An element without the "valid" attribute therefore
        // marks its parameter as not valid, and its text is not applied.
        actions.push_back({p, e.GetAttributeOr("valid", "") == "yes",
                           e.GetAttributeOr("empty", "") == "yes", text.has_value(),
                           text.value_or("")});
    }
    for (int i = 0; i < group.GetGroupCount(); ++i) {
        const NSetupGroup& sub = *group.GetGroup(i);
        const NUtils::NXmlElement e = element.FindChild(sub.GetName());
        if (!e.IsNull()) {
            ReadGroup(e, sub, actions);
        }
    }
}

}  // namespace

// A failed load returns before the tree is touched. Ok says only that the document was loaded; it
// is also the answer when there is nothing in it for the addressed group.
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
    // Goes down the tree and the document in step, one level for each part of the address. Groups
    // absent from the tree are created even when the document has no such element. The element is
    // tested for null only after the loop, so FindChild has to accept a null element.
    for (int n = 0; n < address.GetDepth(); ++n) {
        const std::string part = address.GetPart(n);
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
        // Both flags are set in any case, but the text is used only for a valid, non-empty entry.
        // With valid="no" the parameter is marked and the stored text is ignored.
        if (a.hasText && a.valid && !a.empty) {
            a.param->SetFromText(a.text, false, 0, true);
        }
    }
    return status;
}

bool NXmlSetupParser::Write(const std::string& path, NSetupFile& file, std::string* error) {
    std::vector<Written> written;
    const NUtils::NXmlDocument doc = BuildDocument(file, written);
    // A failed save leaves before the loop below, so the parameters stay marked as changed and a
    // later save can still be seen as needed.
    if (!doc.SaveFile(path, error)) {
        return false;
    }
    for (const Written& w : written) {
        w.param->ClearChangedIf(w.changeCount);
    }
    return true;
}

// Builds the same document as Write but drops the gathered list, so asking for the text clears no
// change flag.
std::string NXmlSetupParser::ToText(NSetupFile& file) {
    std::vector<Written> written;
    return BuildDocument(file, written).ToText();
}
