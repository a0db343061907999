// Host records as the host link receives them: the parse (without the frame library) and the
// frame-file header reader.

#include <cstdint>
#include <string>

#include "fuzz/FuzzHostLink.h"

using fuzzsupport::Check;

// Each input takes two routes: the parse, whose queued records are drained and checked, and then
// the header reader, which gets the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DcsContext& context = fuzzsupport::HostLink();
    // The bound is exclusive: an input of exactly kDcsRecordSize bytes is skipped too.
    if (size >= kDcsRecordSize) {
        return 0;  // longer than the link's receive buffer
    }
    const std::string input = fuzzsupport::Text(data, size);
    // The parse works on a copy, so input stays as the reference for the comparison and for the
    // header reader.
    std::string text = input;
    DcsParseReply(context, text, "", false);
    Check(text == input, "a parse without the frame library leaves the record text alone");
    // The context outlives this call, so the queue is emptied here; a record left behind would be
    // checked under the next input.
    while (std::unique_ptr<DCSInStruct> record = context.Queue().PopFront()) {
        for (const DCSInEyeStruct* eye : {&record->Right, &record->Left}) {
            Check(eye->Radii.size() <= static_cast<size_t>(kDcsMaxTracePoints) &&
                      eye->Angles.size() <= static_cast<size_t>(kDcsMaxTracePoints) &&
                      eye->ShelfRadii.size() <= static_cast<size_t>(kDcsMaxTracePoints),
                  "a trace holds no more points than a header may announce");
        }
    }

    std::string upc, manufacturer, model;
    int32_t eyeSize = 0;
    DcsReadFrameHeader(input, upc, manufacturer, model, eyeSize);
    Check(upc.size() <= kDcsMaxFieldLength && manufacturer.size() <= kDcsMaxFieldLength &&
              model.size() <= kDcsMaxFieldLength,
          "frame header names are bounded");
    return 0;
}
