#pragma once
// The format of the setup files. The XML form: a declaration (version "1.0"), the element "root"
// for the file's root group, one element per group and one per parameter. A parameter's element
// holds its value as text and the attributes "valid" and "empty" ("yes"/"no"), and for integer
// and real parameters "min" and "max" (written for the reader's information, never read).

#include <cstdint>
#include <string>
#include <vector>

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
    bool Write(const std::string& path, NSetupFile& file, std::string* error) override;

    // A parameter taken into a document, with its change count when its value was taken.
    struct NWritten {
        NParam* param;
        uint64_t changeCount;
    };
    // A file's document as Write saves it, with the parameters it holds.
    struct NSnapshot {
        std::string text;
        std::vector<NWritten> written;
    };
    // The two halves of Write, so that the tree is read under the setup lock and the disk is
    // written after it was let go. The parameters of the snapshot must stay alive until
    // WriteSnapshot is done.
    static NSnapshot TakeSnapshot(NSetupFile& file);
    static bool WriteSnapshot(const std::string& path, const NSnapshot& snapshot,
                              std::string* error);

    // The document of a file's tree, as Write saves it (tests and dumps).
    static std::string ToText(NSetupFile& file);
};
