#pragma once
// The names of the files the program keeps for outside keys: a job number's previous-job file and
// local job file, and a frame's file in the frame library. Every reader and writer of these files
// (the job screen, the host link's recall, the calibration, the system backup, the frame library)
// names them through here, so one key has one name everywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace NUtils {

// The previous-job file's name of a job number ("<escaped number>.xml"): two numbers never
// share a name. None (with the reason in error when given) when the number names no file.
std::optional<std::string> PreviousJobFileName(std::string_view number,
                                               std::string* error = nullptr);

// The local job file's name of a job number ("<escaped number>.job", escaped as the previous-job
// file's name): two numbers never share a name. None when the number names no file.
std::optional<std::string> JobFileName(std::string_view number, std::string* error = nullptr);

// The frame library's file of a frame, below the library's folder:
// "<maker>/<maker> <model> <eye size> Eye.frame", each part one sanitized name. None when the
// maker or the whole name leaves no usable name.
std::optional<std::string> FrameFileName(const std::string& manufacturer, const std::string& model,
                                         int32_t eyeSize);

}  // namespace NUtils
