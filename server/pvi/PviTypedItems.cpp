// The typed kinds of the PVI data items: a value of the PLC's type read from and written to
// the item's data image.

#include <string>
#include <vector>

#include "server/pvi/PviObjects.h"

namespace Corvan {

bool TBooleanItem::Value() const {
    uint8_t v = 0;
    GetElement(0, &v, 1);
    return v != 0;
}

void TBooleanItem::SetValue(bool value) {
    const uint8_t v = value ? 1 : 0;
    SetElement(0, &v, 1);
}

int32_t TIntegerItem::Value() const {
    uint8_t b[4] = {};
    GetElement(0, b, 4);
    return GetI32(b);
}

void TIntegerItem::SetValue(int32_t value) {
    uint8_t b[4];
    PutI32(b, value);
    SetElement(0, b, 4);
}

std::string TBooleanDynArrayItem::TypeDescription() const {
    return "VT=boolean VN=" + std::to_string(Length());
}

std::vector<bool> TBooleanDynArrayItem::Value() const {
    const std::vector<uint8_t> data = GetData();
    std::vector<bool> out(static_cast<size_t>(Length()));
    for (size_t i = 0; i < out.size() && i < data.size(); ++i)
        out[i] = data[i] != 0;
    return out;
}

void TBooleanDynArrayItem::SetValue(const std::vector<bool>& value) {
    std::vector<uint8_t> data = GetData();
    for (size_t i = 0; i < value.size() && i < data.size(); ++i)
        data[i] = value[i] ? 1 : 0;
    SetData(data);
}

std::string TIntegerDynArrayItem::TypeDescription() const {
    return "VT=i32 VN=" + std::to_string(Length());
}

std::vector<int32_t> TIntegerDynArrayItem::Value() const {
    const std::vector<uint8_t> data = GetData();
    std::vector<int32_t> out(static_cast<size_t>(Length()));
    for (size_t i = 0; i < out.size() && (i + 1) * 4 <= data.size(); ++i) {
        out[i] = GetI32(&data[i * 4]);
    }
    return out;
}

void TIntegerDynArrayItem::SetValue(const std::vector<int32_t>& value) {
    std::vector<uint8_t> data = GetData();
    for (size_t i = 0; i < value.size() && (i + 1) * 4 <= data.size(); ++i) {
        PutI32(&data[i * 4], value[i]);
    }
    SetData(data);
}

int32_t TIntegerDynArrayItem::Element(int32_t index) const {
    uint8_t b[4] = {};
    GetElement(index, b, 4);
    return GetI32(b);
}

void TIntegerDynArrayItem::SetElementValue(int32_t index, int32_t value) {
    uint8_t b[4];
    PutI32(b, value);
    SetElement(index, b, 4);
}

std::string TDoubleDynArrayItem::TypeDescription() const {
    return "VT=f64 VN=" + std::to_string(Length());
}

std::vector<double> TDoubleDynArrayItem::Value() const {
    const std::vector<uint8_t> data = GetData();
    std::vector<double> out(static_cast<size_t>(Length()));
    for (size_t i = 0; i < out.size() && (i + 1) * 8 <= data.size(); ++i) {
        out[i] = GetF64(&data[i * 8]);
    }
    return out;
}

void TDoubleDynArrayItem::SetValue(const std::vector<double>& value) {
    std::vector<uint8_t> data = GetData();
    for (size_t i = 0; i < value.size() && (i + 1) * 8 <= data.size(); ++i) {
        PutF64(&data[i * 8], value[i]);
    }
    SetData(data);
}

double TDoubleDynArrayItem::Element(int32_t index) const {
    uint8_t b[8] = {};
    GetElement(index, b, 8);
    return GetF64(b);
}

void TDoubleDynArrayItem::SetElementValue(int32_t index, double value) {
    uint8_t b[8];
    PutF64(b, value);
    SetElement(index, b, 8);
}

std::string TBRRequestStatusArrayItem::TypeDescription() const {
    return BRRequestStatusTypeDescription(Length());
}

std::vector<tBRRequestStatus> TBRRequestStatusArrayItem::Value() const {
    const std::vector<uint8_t> data = GetData();
    std::vector<tBRRequestStatus> out(static_cast<size_t>(Length()));
    for (size_t i = 0; i < out.size() && (i + 1) * 8 <= data.size(); ++i) {
        out[i] = {GetI32(&data[i * 8]), GetI32(&data[i * 8 + 4])};
    }
    return out;
}

tBRRequestStatus TBRRequestStatusArrayItem::GetRequestStatus(int32_t code) const {
    uint8_t b[8] = {};
    if (!GetElement(code, b, 8))
        return {};
    return {GetI32(b), GetI32(b + 4)};
}

tBRRequest TBRRequestItem::Value() const {
    const std::vector<uint8_t> data = GetData();
    if (data.size() < kBRRequestSize)
        return {};
    return DecodeBRRequest(data.data());
}

void TBRRequestItem::SetValue(const tBRRequest& value) {
    const auto image = EncodeBRRequest(value);
    SetData(std::vector<uint8_t>(image.begin(), image.end()));
}

tBRError TBRErrorItem::Value() const {
    const std::vector<uint8_t> data = GetData();
    if (data.size() < kBRErrorSize)
        return {};
    return DecodeBRError(data.data());
}

std::string TBRAchsenInfoItem::TypeDescription() const {
    return BRAchsenInfoTypeDescription(Length());
}

std::vector<tBRAchsInfo> TBRAchsenInfoItem::Value() const {
    const std::vector<uint8_t> data = GetData();
    std::vector<tBRAchsInfo> out;
    for (size_t i = 0; i < kBRAchsenInfoCount && (i + 1) * kBRAchsInfoSize <= data.size(); ++i) {
        out.push_back(DecodeBRAchsInfo(&data[i * kBRAchsInfoSize]));
    }
    return out;
}

tBRAchsInfo TBRAchsenInfoItem::Record(int32_t index) const {
    uint8_t b[kBRAchsInfoSize] = {};
    if (!GetElement(index, b, kBRAchsInfoSize))
        return {};
    return DecodeBRAchsInfo(b);
}

void TBRAchsenInfoItem::SetRecord(int32_t index, const tBRAchsInfo& record) {
    const auto image = EncodeBRAchsInfo(record);
    SetElement(index, image.data(), image.size());
}

}  // namespace Corvan
