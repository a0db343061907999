// The previous-job file and the hand-over through "temp/nextjob.xml": the input is written as a
// job's previous-job file, which is queued and then made the current job. A file that cannot be
// read queues nothing, says why and is left as it was; a queued job either becomes the current
// job and leaves the queue, or both jobs stay as they were (the current job's number, the queued
// job still first) and the answer says why.

#include <cstdint>
#include <string>

#include "UI/JobRun/JobFiles.h"
#include "fuzz/FuzzSupport.h"
#include "src/job/NJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = fuzzsupport::PathIn("previousjobs");
    const std::string temp = fuzzsupport::PathIn("temp");
    const std::string input = fuzzsupport::Text(data, size);
    const std::string path = folder + "/4711.xml";
    fuzzsupport::WriteFile(path, input);

    NJobFiles::TJobQueue queue;
    std::string error;
    const auto queued = NJobFiles::QueuePreviousJob(path, "", folder, queue, &error);
    if (queued == nullptr) {
        fuzzsupport::Check(!error.empty(), "a file that is not read says why");
        fuzzsupport::Check(queue.empty(), "nothing is queued from it");
        fuzzsupport::CheckEqual(fuzzsupport::ReadFile(path), input, "the file is left as it was");
        return 0;
    }
    fuzzsupport::Check(queue.size() == 1 && queue.front() == queued, "the job read is queued");
    const std::string number = queued->GetNumber();

    NJob current;
    current.SetNumber("CURRENT-JOB");
    // Whatever an earlier hand-over left in the exchange file.
    fuzzsupport::WriteFile(temp + "/" + NJobFiles::kNextJobFile, input);
    error.clear();
    if (NJobFiles::LoadNextJob(current, queue, temp, &error)) {
        fuzzsupport::Check(queue.empty(), "the job handed over leaves the queue");
        fuzzsupport::CheckEqual(current.GetNumber(), number,
                                "the job handed over is the current job");
    } else {
        fuzzsupport::Check(!error.empty(), "a hand-over that fails says why");
        fuzzsupport::CheckEqual(current.GetNumber(), "CURRENT-JOB", "the current job stays");
        fuzzsupport::Check(queue.size() == 1 && queue.front() == queued,
                           "the queued job stays queued");
    }
    return 0;
}
