#pragma once
// What the control-port targets share: the input is the byte stream a client sends to a control
// port, cut into elements as the port cuts it; each element that parses is handed to the model
// and its reply must be whole elements of the syntax, as the client reads them.

#include <functional>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/pvi/wire/ControlText.h"

namespace fuzzcontrol {

// Feeds the input through a splitter and hands each parsed element to `answer`; `between` runs
// after each element (a model's timers).
inline void Run(const std::string& input,
                const std::function<std::string(const wire::ControlElement&)>& answer,
                const std::function<void()>& between) {
    wire::ControlSplitter splitter(4096);
    splitter.Feed(input);
    std::string text;
    while (splitter.Next(text)) {
        wire::ControlElement element;
        std::string why;
        if (!wire::ParseControlElement(text, element, why)) {
            fuzzsupport::Check(!why.empty(), "a refused element says why");
            continue;
        }
        const std::string reply = answer(element);
        fuzzsupport::Check(!reply.empty(), "every request is answered");
        wire::ControlSplitter replies(1u << 30);
        replies.Feed(reply);
        std::string one;
        size_t taken = 0;
        while (replies.Next(one)) {
            wire::ControlElement parsed;
            fuzzsupport::Check(wire::ParseControlElement(one, parsed, why),
                               "a reply is elements of the control syntax");
            ++taken;
        }
        fuzzsupport::Check(taken > 0, "a reply holds an element");
        fuzzsupport::Check(reply.size() >= 2 && reply.compare(reply.size() - 2, 2, "/>") == 0,
                           "a reply ends with a whole element");
        between();
    }
}

}  // namespace fuzzcontrol
