#pragma once
// What the screens' status bar reads of the machine: whether the link to it is present and the
// hand controller's last feed rate. The program sets its view over the machine object (made in
// UI/App); without one the screens see no link. Read on the GUI thread without a lock: both are
// plain values the machine's parts keep.

#include <cstdint>

namespace NShell {

class TMachineLinkView {
public:
    virtual ~TMachineLinkView() = default;
    virtual bool HasLink() const = 0;
    // Percent; meaningful only with a link.
    virtual int32_t GetFeedRate() const = 0;
    // The link is there but the PLC does not answer (switched off, its runtime ended).
    virtual bool IsLinkLost() const { return false; }

    // The program's view (null: no machine, as offline).
    static const TMachineLinkView* Program();
    static void SetProgram(const TMachineLinkView* view);
};

}  // namespace NShell
