#pragma once
// The terminal targets' tree (the tests' terminal tree, built fresh for each input) and a
// connection on it whose answers the targets drop after every step.

#include "src/utils/io/NIoStream.h"
#include "src/utils/terminal/NTerminalProtocol.h"
#include "tests/support/TerminalTree.h"

namespace fuzzsupport {

struct TerminalSession {
    testsupport::TerminalTree tree;
    NUtils::NIoStream output;
    // Declared last, so it is gone (and watches nothing) before the tree it works on.
    NUtils::NTerminalConnection connection{1, output, &tree.root};
};

}  // namespace fuzzsupport
