#pragma once
// The format of the setup files. The XML form: a declaration (version "1.0"), the element "root"
// for the file's root group, one element per group and one per parameter. A parameter's element
// holds its value as text and the attributes "valid" and "empty" ("yes"/"no"), and for integer
// and real parameters "min" and "max" (written for the reader's information, never read).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/utils/io/NAtomicFile.h"
#include "src/utils/io/NXml.h"

class NParam;
class NSetupAddress;
class NSetupFile;
class NSetupGroup;

class NSetupParser {
public:
    virtual ~NSetupParser() = default;
    // Reads the file and applies the part of it at the address to the registered parameters.
    // Answers how the file was found; anything but Ok leaves the parameters as they were.
    virtual NUtils::NXmlStatus Read(const std::string& path, NSetupFile& file,
                                    const NSetupAddress& address, std::string* error) = 0;
    // Writes the file's registered tree, replacing the file atomically. The changed flags of the
    // parameters written are cleared only when the file was written, and only for parameters
    // that did not change again meanwhile.
    virtual bool Write(const std::string& path, NSetupFile& file, std::string* error) = 0;
};

class NXmlSetupParser : public NSetupParser {
public:
    NUtils::NXmlStatus Read(const std::string& path, NSetupFile& file, const NSetupAddress& address,
                            std::string* error) override;
    // The two steps of Read, so that one document read from the disk can serve several loads.
    static NUtils::NXmlStatus ReadDocument(const std::string& path, NUtils::NXmlDocument& doc,
                                           std::string* error);
    // `path` names the document's file in the log's warning about a setting given twice.
    static void ApplyDocument(const NUtils::NXmlDocument& doc, NSetupFile& file,
                              const NSetupAddress& address, const std::string& path = {});
    // Warns in the log of each setting the file at `path` gives more than once (the elements'
    // paths from "root"); the first of them is the one read.
    static void WarnGivenTwice(const std::string& path, const std::vector<std::string>& elements);
    bool Write(const std::string& path, NSetupFile& file, std::string* error) override;

    // A changed parameter taken into a document, with its change count when its value was taken.
    struct NWritten {
        NParam* param;
        uint64_t changeCount;
    };
    // A file's document as Write saves it, with the changed parameters it holds.
    struct NSnapshot {
        // The document; or, while `stream` holds it on its way to the disk, only its end.
        std::string text;
        std::unique_ptr<NUtils::NAtomicFileWriter> stream;
        std::vector<NWritten> written;
        // Room for the parts of a large file made by several threads, kept from one make to the
        // next so that their memory is not taken from the system afresh at every save.
        std::vector<std::string> partTexts;
        std::vector<std::vector<NWritten>> partWritten;
    };
    // The shape of a file's tree at one moment: each group's opening (with a copy of its name)
    // and closing, and the parameters in their places, in document order. Taken under the setup
    // lock, it lets the document be made after the lock is let go; its parameters must stay
    // alive until the snapshot made from it is written.
    struct NTreeShape {
        enum class Kind : uint8_t { Open, Param, Close };
        struct Step {
            Kind kind;
            NParam* param;      // for Param
            uint32_t nameFrom;  // for Open and Close: the name's place in `names`
            uint32_t nameLength;
        };
        std::vector<Step> steps;
        std::string names;
    };
    // The steps of Write, so that the tree is read under the setup lock and the text is made
    // and the disk written after it was let go.
    static void TakeShape(const NSetupFile& file, NTreeShape& shape);
    // The document of the shape; `snapshot`'s buffers are used again (a large file's text is
    // made in the space of the last one). Given the path of its file, a large document goes
    // to a temporary file beside it as it is made, to be put in place by WriteSnapshot (or
    // removed with the snapshot's next make or its end).
    static void MakeSnapshot(const NTreeShape& shape, NSnapshot& snapshot,
                             const std::string* path = nullptr);
    static NSnapshot TakeSnapshot(NSetupFile& file);
    static bool WriteSnapshot(const std::string& path, NSnapshot& snapshot, std::string* error);

    // The document of a file's tree, as Write saves it (tests and dumps).
    static std::string ToText(NSetupFile& file);
};
