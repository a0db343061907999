#include "src/utils/devices/NImageJPEG.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include "src/utils/core/NException.h"

namespace NUtils {

void NImageJPEG::SetData(std::vector<uint8_t> data) {
    mData = std::move(data);
    mLength = static_cast<int32_t>(mData.size());
}

void NImageJPEG::Write(NIoStream& stream) const {
    if (mLength <= 0)
        return;
    // The length was set together with the bytes; never write past them.
    const size_t count = std::min(static_cast<size_t>(mLength), mData.size());
    stream.WriteBlock(mData.data(), count);
}

void NImageJPEG::Read(NIoStream& stream) {
    SetLengthAndRead(stream, mLength);
}

void NImageJPEG::SetLengthAndRead(NIoStream& stream, int32_t length) {
    if (length > 0 && (length > kMaxLength || static_cast<size_t>(length) > stream.GetSize())) {
        throw NUtilsException(NUtilsException::kStreamEmpty);
    }
    mLength = length;
    if (length <= 0)
        return;
    std::vector<uint8_t> data(static_cast<size_t>(length));
    stream.ReadBlock(data.data(), data.size());
    mData = std::move(data);
}

namespace {

// libjpeg reports fatal errors through a callback that must not return; it jumps back here.
struct NJpegError {
    jpeg_error_mgr mManager;
    std::jmp_buf mJump;
    char mMessage[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<NJpegError*>(info->err);
    (*info->err->format_message)(info, error->mMessage);
    std::longjmp(error->mJump, 1);
}

void OnJpegMessage(j_common_ptr /*info*/, int /*level*/) {}

}  // namespace

bool NImageJPEG::GetDimensions(int& width, int& height, std::string* error) const {
    if (mLength <= 0 || mData.empty()) {
        if (error != nullptr)
            *error = "no picture";
        return false;
    }
    // Only plain C objects live across the jump.
    jpeg_decompress_struct info;
    NJpegError jpegError;
    info.err = jpeg_std_error(&jpegError.mManager);
    jpegError.mManager.error_exit = OnJpegError;
    jpegError.mManager.emit_message = OnJpegMessage;
    jpegError.mMessage[0] = '\0';
    if (setjmp(jpegError.mJump) != 0) {
        jpeg_destroy_decompress(&info);
        if (error != nullptr)
            *error = jpegError.mMessage;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, mData.data(),
                 static_cast<unsigned long>(std::min(static_cast<size_t>(mLength), mData.size())));
    jpeg_read_header(&info, TRUE);
    width = static_cast<int>(info.image_width);
    height = static_cast<int>(info.image_height);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace NUtils
