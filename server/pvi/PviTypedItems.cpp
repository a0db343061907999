// The typed kinds of the PVI data items: a value of the PLC's type read from and written to
// the item's data image.

#include <string>
#include <vector>

#include "server/pvi/PviObjects.h"

namespace Corvan {

namespace {

// The PLC's element types as the data image holds them: a value's size and its coding.
struct TI32 {
    using TValue = int32_t;
    static constexpr size_t kSize = 4;
    static TValue Get(const uint8_t* p) { return GetI32(p); }
    static void Put(uint8_t* p, TValue v) { PutI32(p, v); }
};
struct TF64 {
    using TValue = double;
    static constexpr size_t kSize = 8;
    static TValue Get(const uint8_t* p) { return GetF64(p); }
    static void Put(uint8_t* p, TValue v) { PutF64(p, v); }
};

// The `length` elements of an image; those the image is too short for stay 0.
template <typename Kind>
std::vector<typename Kind::TValue> ElementsOf(const std::vector<uint8_t>& data, int32_t length) {
    std::vector<typename Kind::TValue> out(static_cast<size_t>(length));
    for (size_t i = 0; i < out.size() && (i + 1) * Kind::kSize <= data.size(); ++i)
        out[i] = Kind::Get(&data[i * Kind::kSize]);
    return out;
}

// The image with its leading elements replaced by `value`, as far as the image reaches.
template <typename Kind>
std::vector<uint8_t> WithElements(std::vector<uint8_t> data,
                                  const std::vector<typename Kind::TValue>& value) {
    for (size_t i = 0; i < value.size() && (i + 1) * Kind::kSize <= data.size(); ++i)
        Kind::Put(&data[i * Kind::kSize], value[i]);
    return data;
}

// One element of an item's image (0 where it has none).
template <typename Kind>
typename Kind::TValue ElementOf(const TPviDataItem& item, int32_t index) {
    uint8_t b[Kind::kSize] = {};
    item.GetElement(index, b, Kind::kSize);
    return Kind::Get(b);
}

template <typename Kind>
void SetElementOf(TPviDataItem& item, int32_t index, typename Kind::TValue value) {
    uint8_t b[Kind::kSize];
    Kind::Put(b, value);
    item.SetElement(index, b, Kind::kSize);
}

}  // namespace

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
    return ElementOf<TI32>(*this, 0);
}

void TIntegerItem::SetValue(int32_t value) {
    SetElementOf<TI32>(*this, 0, value);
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
    return ElementsOf<TI32>(GetData(), Length());
}

void TIntegerDynArrayItem::SetValue(const std::vector<int32_t>& value) {
    SetData(WithElements<TI32>(GetData(), value));
}

int32_t TIntegerDynArrayItem::Element(int32_t index) const {
    return ElementOf<TI32>(*this, index);
}

void TIntegerDynArrayItem::SetElementValue(int32_t index, int32_t value) {
    SetElementOf<TI32>(*this, index, value);
}

std::string TDoubleDynArrayItem::TypeDescription() const {
    return "VT=f64 VN=" + std::to_string(Length());
}

std::vector<double> TDoubleDynArrayItem::Value() const {
    return ElementsOf<TF64>(GetData(), Length());
}

void TDoubleDynArrayItem::SetValue(const std::vector<double>& value) {
    SetData(WithElements<TF64>(GetData(), value));
}

double TDoubleDynArrayItem::Element(int32_t index) const {
    return ElementOf<TF64>(*this, index);
}

void TDoubleDynArrayItem::SetElementValue(int32_t index, double value) {
    SetElementOf<TF64>(*this, index, value);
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
