#include "src/utils/setup/NSetupParser.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <deque>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NThread.h"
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

void AppendNumberAttribute(std::string& out, const char* name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;  // digits, sign and point: nothing to escape
    out += '"';
}

void CollectShape(const NSetupGroup& group, NXmlSetupParser::NTreeShape& shape) {
    using Step = NXmlSetupParser::NTreeShape::Step;
    using Kind = NXmlSetupParser::NTreeShape::Kind;
    const auto from = static_cast<uint32_t>(shape.names.size());
    const auto length = static_cast<uint32_t>(group.GetName().size());
    shape.names += group.GetName();
    shape.steps.push_back(Step{Kind::Open, nullptr, from, length});
    for (int i = 0; i < group.GetParamCount(); ++i) {
        shape.steps.push_back(Step{Kind::Param, group.GetParam(i), 0, 0});
    }
    for (int i = 0; i < group.GetGroupCount(); ++i) {
        CollectShape(*group.GetGroup(i), shape);
    }
    shape.steps.push_back(Step{Kind::Close, nullptr, from, length});
}

using NTreeShape = NXmlSetupParser::NTreeShape;
using NWritten = NXmlSetupParser::NWritten;

std::string_view NameOf(const NTreeShape& shape, size_t step) {
    return std::string_view(shape.names)
        .substr(shape.steps[step].nameFrom, shape.steps[step].nameLength);
}

// Passes over the group opening at `step` with everything below it; answers the step after it.
size_t SkipGroup(const NTreeShape& shape, size_t step) {
    using Kind = NTreeShape::Kind;
    int level = 0;
    do {
        level += shape.steps[step].kind == Kind::Open    ? 1
                 : shape.steps[step].kind == Kind::Close ? -1
                                                         : 0;
        ++step;
    } while (level > 0);
    return step;
}

// The opening of the group at `at` and its parameters' elements, laid out as the XML writer lays
// out an indented document: one element per line, a tab per level, a parameter's text on its
// element's line. `open` tells whether the element got a child and so its '>'. Answers the step
// after the parameters.
size_t WriteHead(std::string& out, const NTreeShape& shape, size_t at, int depth,
                 std::vector<NWritten>& written, bool& open) {
    using Kind = NTreeShape::Kind;
    const std::string_view groupName = NameOf(shape, at);
    out += '\n';
    out.append(static_cast<size_t>(depth), '\t');
    out += '<';
    out += groupName;
    open = false;
    NParamStoredForm form;
    size_t step = at + 1;
    for (; shape.steps[step].kind == Kind::Param; ++step) {
        NParam* p = shape.steps[step].param;
        // The change count is taken with the value, so a change made while the file is written
        // keeps its flag. Only flags that were raised need clearing once the file is written.
        p->GetStoredForm(form);
        if (form.changed) {
            written.push_back({p, form.changeCount});
        }
        if (!NUtils::IsValidXmlName(form.name)) {
            // One such name would make the whole file unreadable: leave this one out.
            NLog::Write(kLog, NLogCategory::Params, 1,
                        "Parameter \"%s\" of group \"%s\" cannot be stored: not a valid name",
                        form.name.c_str(), std::string(groupName).c_str());
            continue;
        }
        if (!open) {
            out += '>';
            open = true;
        }
        out += '\n';
        out.append(static_cast<size_t>(depth + 1), '\t');
        out += '<';
        out += form.name;
        AppendAttribute(out, "valid", form.valid ? "yes" : "no");
        AppendAttribute(out, "empty", form.empty ? "yes" : "no");
        if (!form.min.empty()) {
            AppendNumberAttribute(out, "min", form.min);
            AppendNumberAttribute(out, "max", form.max);
        }
        if (form.text.empty()) {
            out += " />";
        } else {
            out += '>';
            AppendEscaped(out, form.text, false);
            out += "</";
            out += form.name;
            out += '>';
        }
    }
    return step;
}

// The end of a group's element, from its closing step.
void WriteTail(std::string& out, std::string_view groupName, int depth, bool open) {
    if (!open) {
        out += " />";
        return;
    }
    out += '\n';
    out.append(static_cast<size_t>(depth), '\t');
    out += "</";
    out += groupName;
    out += '>';
}

size_t WriteGroup(std::string& out, const NTreeShape& shape, size_t at, int depth,
                  std::vector<NWritten>& written);

// The child group opening at `step`, an element at `depth` inside an element whose '>' is written
// first when `open` is not yet set; a group whose name cannot be stored is passed over with
// everything below it. Answers the step after the group.
size_t WriteChild(std::string& out, const NTreeShape& shape, size_t step, int depth,
                  std::vector<NWritten>& written, bool& open) {
    const std::string_view name = NameOf(shape, step);
    if (!NUtils::IsValidXmlName(name)) {
        NLog::Write(kLog, NLogCategory::Params, 1,
                    "Group \"%s\" cannot be stored: not a valid name", std::string(name).c_str());
        return SkipGroup(shape, step);
    }
    if (!open) {
        out += '>';
        open = true;
    }
    return WriteGroup(out, shape, step, depth, written);
}

// Makes the text of one group from its opening step. Answers the step after the group's closing.
size_t WriteGroup(std::string& out, const NTreeShape& shape, size_t at, int depth,
                  std::vector<NWritten>& written) {
    bool open = false;
    size_t step = WriteHead(out, shape, at, depth, written, open);
    while (shape.steps[step].kind == NTreeShape::Kind::Open) {
        step = WriteChild(out, shape, step, depth + 1, written, open);
    }
    WriteTail(out, NameOf(shape, at), depth, open);
    return step + 1;
}

// Files this large have their top-level groups written by several threads.
constexpr size_t kStepsForParallelWriting = 50000;
constexpr size_t kMaxWriters = 8;
// The runs of each writer when the text goes to the disk as it is made.
constexpr size_t kRunsPerWriterStreamed = 4;

// The text of the whole tree, as WriteGroup makes it from the first step: the top group's
// children are shared out in runs of about equal size, each written into a text of its own, and
// the texts joined in order, so the bytes are those of one writer. With a stream, the runs go to
// it as they are done, in order, so that the disk takes the first ones while the last are still
// being made; only the tail is then left in the snapshot's text.
void WriteTree(const NTreeShape& shape, NXmlSetupParser::NSnapshot& snapshot,
               NUtils::NAtomicFileWriter* stream) {
    std::string& out = snapshot.text;
    std::vector<NWritten>& written = snapshot.written;
    const size_t writers = std::min<size_t>(kMaxWriters, std::thread::hardware_concurrency());
    if (shape.steps.size() < kStepsForParallelWriting || writers < 2) {
        WriteGroup(out, shape, 0, 0, written);
        return;
    }
    bool open = false;
    const size_t first = WriteHead(out, shape, 0, 0, written, open);
    std::vector<size_t> children;
    size_t end = first;
    for (; shape.steps[end].kind == NTreeShape::Kind::Open; end = SkipGroup(shape, end)) {
        children.push_back(end);
    }
    // Runs of children of about (end − first) / runs steps each; smaller ones when streaming,
    // so that the first reach the disk early.
    const size_t wantedRuns = stream != nullptr ? writers * kRunsPerWriterStreamed : writers;
    std::vector<size_t> runStart{0};
    const size_t share = (end - first) / wantedRuns + 1;
    for (size_t c = 1; c < children.size() && runStart.size() < wantedRuns; ++c) {
        if (children[c] - children[runStart.back()] >= share) {
            runStart.push_back(c);
        }
    }
    runStart.push_back(children.size());
    const size_t runs = runStart.size() - 1;
    std::vector<std::string>& texts = snapshot.partTexts;
    std::vector<std::vector<NWritten>>& writtens = snapshot.partWritten;
    texts.resize(std::max(texts.size(), runs));
    writtens.resize(std::max(writtens.size(), runs));
    for (size_t run = 0; run < runs; ++run) {
        texts[run].clear();
        writtens[run].clear();
    }
    if (stream != nullptr) {
        stream->Append(out);
        out.clear();
    }
    auto put = [&](std::string_view text) {
        if (stream != nullptr) {
            stream->Append(text);
        } else {
            out += text;
        }
    };
    // Joins the runs done so far that follow the last one joined.
    size_t joined = 0;
    const auto done = std::make_unique<std::atomic<bool>[]>(runs);  // all false
    auto join = [&] {
        for (; joined < runs && done[joined].load(); ++joined) {
            const std::string& text = texts[joined];
            if (!open && !text.empty()) {
                put(">");
                open = true;
            }
            put(text);
            written.insert(written.end(), writtens[joined].begin(), writtens[joined].end());
        }
    };
    std::atomic<size_t> nextRun{0};
    RunInParallel(
        std::min(writers, runs),
        [&](size_t writer) {
            for (size_t run = nextRun.fetch_add(1); run < runs; run = nextRun.fetch_add(1)) {
                bool inside = true;  // the top element's '>' is written when joined, once
                for (size_t c = runStart[run]; c < runStart[run + 1]; ++c) {
                    WriteChild(texts[run], shape, children[c], 1, writtens[run], inside);
                }
                done[run].store(true);
                if (writer == 0 && stream != nullptr) {
                    join();  // the calling thread writes what is ready between its runs
                }
            }
        },
        "Setup writer");
    if (stream == nullptr) {
        size_t size = out.size();
        for (size_t run = 0; run < runs; ++run) {
            size += texts[run].size();
        }
        out.reserve(size + shape.names.size() + 16);
    }
    join();
    WriteTail(out, NameOf(shape, 0), 0, open);
}

// A parameter of the tree and its element in the document, gathered before anything is applied,
// so that observers called by the load may change the tree without disturbing the walk.
struct Apply {
    NParam* param;
    NUtils::NXmlElement element;
};

// The child elements of one element by name, so that a group of many parameters is not
// searched from the start for each of them. Answers what FindChild answers: the first child
// element of the name, letter case ignored. The children are filed by a hash of their names
// with letter case folded, in a table the caller lends (a catalogue has thousands of groups).
class ChildIndex {
public:
    struct Entry {
        uint64_t hash;
        uint32_t position;
        NUtils::NXmlElement element;
    };

    ChildIndex(const NUtils::NXmlElement& element, std::vector<Entry>& table)
        : mElement(element), mTable(table) {
        mTable.clear();
        uint32_t position = 0;
        for (NUtils::NXmlElement e = element.GetFirstChild(); e; e = e.GetNextSibling()) {
            mTable.push_back({Hash(e.GetNameView()), position++, e});
        }
        if (mTable.size() < kIndexFrom) {
            mTable.clear();
            return;
        }
        mIndexed = true;
        std::sort(mTable.begin(), mTable.end(), [](const Entry& x, const Entry& y) {
            return x.hash != y.hash ? x.hash < y.hash : x.position < y.position;
        });
    }

    NUtils::NXmlElement Find(const std::string& name) const {
        if (!mIndexed) {
            return mElement.FindChild(name);
        }
        const uint64_t hash = Hash(name);
        auto it = std::lower_bound(mTable.begin(), mTable.end(), hash,
                                   [](const Entry& e, uint64_t h) { return e.hash < h; });
        // The first in document order among those of the hash whose name is the one asked.
        for (; it != mTable.end() && it->hash == hash; ++it) {
            if (it->element.IsNamed(name)) {
                return it->element;
            }
        }
        return NUtils::NXmlElement();
    }

private:
    // Below this many children a plain search is cheaper than building the index.
    static constexpr size_t kIndexFrom = 8;

    static uint64_t Hash(std::string_view name) {
        uint64_t h = 14695981039346656037ull;
        for (char c : name) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        return h;
    }

    NUtils::NXmlElement mElement;
    std::vector<Entry>& mTable;
    bool mIndexed = false;
};

// Whether a later sibling of `first` has its name too.
bool GivenAgain(const NUtils::NXmlElement& first, const std::string& name) {
    for (NUtils::NXmlElement e = first.GetNextSibling(); e; e = e.GetNextSibling()) {
        if (e.IsNamed(name)) {
            return true;
        }
    }
    return false;
}

void ReadGroup(const NUtils::NXmlElement& element, const NSetupGroup& group,
               std::vector<Apply>& actions, std::deque<std::vector<ChildIndex::Entry>>& tables,
               size_t depth, const std::string& where, std::vector<std::string>& twice) {
    if (tables.size() <= depth) {
        tables.resize(depth + 1);
    }
    const ChildIndex children(element, tables[depth]);
    for (int i = 0; i < group.GetParamCount(); ++i) {
        NParam* p = group.GetParam(i);
        const NUtils::NXmlElement e = children.Find(p->GetName());
        if (!e.IsNull()) {
            actions.push_back({p, e});
            if (GivenAgain(e, p->GetName())) {
                twice.push_back(where + "/" + p->GetName());
            }
        }
    }
    for (int i = 0; i < group.GetGroupCount(); ++i) {
        const NSetupGroup& sub = *group.GetGroup(i);
        const NUtils::NXmlElement e = children.Find(sub.GetName());
        if (!e.IsNull()) {
            ReadGroup(e, sub, actions, tables, depth + 1, where + "/" + sub.GetName(), twice);
        }
    }
}

}  // namespace

NUtils::NXmlStatus NXmlSetupParser::Read(const std::string& path, NSetupFile& file,
                                         const NSetupAddress& address, std::string* error) {
    NUtils::NXmlDocument doc;
    const NUtils::NXmlStatus status = ReadDocument(path, doc, error);
    if (status == NUtils::NXmlStatus::Ok) {
        ApplyDocument(doc, file, address, path);
    }
    return status;
}

NUtils::NXmlStatus NXmlSetupParser::ReadDocument(const std::string& path, NUtils::NXmlDocument& doc,
                                                 std::string* error) {
    const NUtils::NXmlStatus status = doc.LoadFile(path);
    if (status != NUtils::NXmlStatus::Ok && error != nullptr) {
        *error = doc.GetLoadError();
    }
    return status;
}

void NXmlSetupParser::WarnGivenTwice(const std::string& path,
                                     const std::vector<std::string>& elements) {
    // A file made with every setting twice would fill the log: the first few are named.
    constexpr size_t kNamed = 20;
    for (size_t i = 0; i < elements.size() && i < kNamed; ++i) {
        NLog::Write(kLog, NLogCategory::Params, 1,
                    "%s gives the setting %s more than once; the first one is read", path.c_str(),
                    elements[i].c_str());
    }
    if (elements.size() > kNamed) {
        NLog::Write(kLog, NLogCategory::Params, 1,
                    "%s gives %d more settings more than once; the first of each is read",
                    path.c_str(), static_cast<int>(elements.size() - kNamed));
    }
}

void NXmlSetupParser::ApplyDocument(const NUtils::NXmlDocument& doc, NSetupFile& file,
                                    const NSetupAddress& address, const std::string& path) {
    // A document without the declaration or without "root" holds nothing for us.
    NUtils::NXmlElement element = doc.GetDeclaredRoot("root");
    NSetupGroup* group = file.GetOrAddPath(address.GetParts());
    for (const std::string& part : address.GetParts()) {
        element = element.FindChild(part);
    }
    if (element.IsNull()) {
        return;
    }
    std::vector<Apply> actions;
    // One table per level, kept while the levels below are read: a deque, so that adding a
    // level moves none.
    std::deque<std::vector<ChildIndex::Entry>> tables;
    std::string where = "root";
    for (const std::string& part : address.GetParts()) {
        where += "/" + part;
    }
    std::vector<std::string> twice;
    ReadGroup(element, *group, actions, tables, 0, where, twice);
    WarnGivenTwice(path.empty() ? std::string("The setup document") : path, twice);
    for (const Apply& a : actions) {
        const bool valid = a.element.GetAttributeOr("valid", "") == "yes";
        const bool empty = a.element.GetAttributeOr("empty", "") == "yes";
        // A value saved as not valid because it lies outside the limits is read back (and stays
        // not valid), so that the next save still holds it. Any other element marked not valid
        // changes only the flags.
        const std::optional<std::string> text = empty ? std::nullopt : a.element.GetText();
        a.param->ApplyStored(valid, empty, text ? &*text : nullptr);
    }
}

bool NXmlSetupParser::Write(const std::string& path, NSetupFile& file, std::string* error) {
    NSnapshot snapshot = TakeSnapshot(file);
    return WriteSnapshot(path, snapshot, error);
}

void NXmlSetupParser::TakeShape(const NSetupFile& file, NTreeShape& shape) {
    shape.steps.clear();
    shape.names.clear();
    CollectShape(file, shape);
}

void NXmlSetupParser::MakeSnapshot(const NTreeShape& shape, NSnapshot& snapshot,
                                   const std::string* path) {
    snapshot.stream.reset();
    snapshot.text.clear();
    snapshot.written.clear();
    snapshot.text = "<?xml version=\"1.0\"?>";
    if (path != nullptr && shape.steps.size() >= kStepsForParallelWriting) {
        snapshot.stream = std::make_unique<NUtils::NAtomicFileWriter>(*path);
    }
    if (!shape.steps.empty()) {
        WriteTree(shape, snapshot, snapshot.stream.get());
    }
    snapshot.text += '\n';
    if (snapshot.stream) {
        snapshot.stream->Append(snapshot.text);
        snapshot.text.clear();
    }
}

NXmlSetupParser::NSnapshot NXmlSetupParser::TakeSnapshot(NSetupFile& file) {
    NTreeShape shape;
    TakeShape(file, shape);
    NSnapshot snapshot;
    MakeSnapshot(shape, snapshot);
    return snapshot;
}

bool NXmlSetupParser::WriteSnapshot(const std::string& path, NSnapshot& snapshot,
                                    std::string* error) {
    // Every name in the text was checked on the way, so it can be written as it is.
    const std::unique_ptr<NUtils::NAtomicFileWriter> stream = std::move(snapshot.stream);
    if (!(stream ? stream->Commit(error)
                 : NUtils::WriteFileAtomically(path, snapshot.text, error))) {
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
