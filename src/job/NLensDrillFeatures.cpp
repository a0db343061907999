// The lens's drill-feature list: lookups, adding from host records and from the other eye,
// selection stepping and removal.

#include <algorithm>

#include "src/job/NLens.h"

namespace {

// Same position, size, depth and tilt as the host would describe them (the UUID is not compared).
bool SameHostFeature(const NDrillFeature& a, const NDrillFeature& b) {
    // Every field is compared with ==, without tolerance, so two records that differ only by
    // rounding count as different features.
    return a.GetCoordinateCode() == b.GetCoordinateCode() &&
           a.GetDcsFeatureType() == b.GetDcsFeatureType() && a.GetStartX() == b.GetStartX() &&
           a.GetEndX() == b.GetEndX() && a.GetDiameter() == b.GetDiameter() &&
           a.GetStartY() == b.GetStartY() && a.GetEndY() == b.GetEndY() &&
           a.GetDepth() == b.GetDepth() && a.GetDepthValue() == b.GetDepthValue() &&
           a.GetLateralAngle() == b.GetLateralAngle() &&
           a.GetVerticalAngle() == b.GetVerticalAngle();
}

}  // namespace

// An entry of type kNone gives null even though its index is in range, so a loop up to
// GetDrillFeatureCount() must test each result. GetDrillFeatureAt returns such entries as well.
NDrillFeature* NLens::GetDrillFeature(int32_t index) const {
    NDrillFeature* feature = GetDrillFeatureAt(index);
    return feature != nullptr && feature->GetFeatureType() != NDrillFeature::kNone ? feature
                                                                                   : nullptr;
}

NDrillFeature* NLens::GetDrillFeatureAt(int32_t index) const {
    // The negative test must come before the cast below, which would turn -1 into a huge index.
    if (index < 0 || index >= GetDrillFeatureCount()) {
        return nullptr;
    }
    return mDrillFeatures[static_cast<size_t>(index)].get();
}

NDrillFeature* NLens::FindDrillFeatureByUuid(const NDrillFeature::Uuid& uuid) const {
    for (const auto& feature : mDrillFeatures) {
        if (feature->GetUuid() == uuid) {
            return feature.get();
        }
    }
    return nullptr;
}

NDrillFeature* NLens::FindEqualDrillFeature(const NDrillFeature& given) const {
    for (const auto& feature : mDrillFeatures) {
        if (given.Equals(*feature)) {
            return feature.get();
        }
    }
    return nullptr;
}

// The list takes ownership, and the returned pointer is only borrowed: it survives later appends,
// since the list holds pointers to the features, but not the feature's removal.
NDrillFeature* NLens::AppendDrillFeature(std::unique_ptr<NDrillFeature> feature) {
    if (!feature) {
        return nullptr;
    }
    mDrillFeatures.push_back(std::move(feature));
    return mDrillFeatures.back().get();
}

// Answers null and drops the new feature when the list already holds one with the same geometry,
// even under another UUID.
NDrillFeature* NLens::AddDrillFeature(const DrillEStruct& record) {
    auto feature = std::make_unique<NDrillFeature>(record);
    for (int32_t j = 0; j < GetDrillFeatureCount(); ++j) {
        // Entries of type kNone come back as null here, so they never count as duplicates.
        const NDrillFeature* existing = GetDrillFeature(j);
        if (existing != nullptr && SameHostFeature(*feature, *existing)) {
            return nullptr;
        }
    }
    return AppendDrillFeature(std::move(feature));
}

// The copy goes through a record and the source stays unchanged. Unlike AddDrillFeature there is
// no duplicate check, so mirroring one source twice appends two features.
NDrillFeature* NLens::AddMirroredDrillFeature(const NDrillFeature& source) {
    auto copy = std::make_unique<NDrillFeature>(source.ToRecord());
    copy->MirrorForOtherEye();
    return AppendDrillFeature(std::move(copy));
}

void NLens::ClearDrillFeatures() {
    mDrillFeatures.clear();
}

bool NLens::HasSelectedDrillFeature() const {
    return GetSelectedDrillFeature() != nullptr;
}

// If several features are flagged, the first in list order wins.
NDrillFeature* NLens::GetSelectedDrillFeature() const {
    for (const auto& feature : mDrillFeatures) {
        if (feature->IsSelected()) {
            return feature.get();
        }
    }
    return nullptr;
}

void NLens::ClearDrillFeatureSelection() {
    for (const auto& feature : mDrillFeatures) {
        feature->SetSelected(false);
    }
}

namespace {

template <typename List>
int32_t SelectedIndex(const List& features) {
    const auto found = std::find_if(features.begin(), features.end(),
                                    [](const auto& f) { return f->IsSelected(); });
    return found == features.end() ? -1 : static_cast<int32_t>(found - features.begin());
}

}  // namespace

// Only works out the index and leaves the selection alone. It wraps at the end: with 3 features
// and index 2 selected the answer is 0. Entries of type kNone are counted too.
int32_t NLens::GetNextDrillFeatureIndex() const {
    const int32_t selected = SelectedIndex(mDrillFeatures);
    if (selected < 0) {
        return -1;
    }
    return selected + 1 >= GetDrillFeatureCount() ? 0 : selected + 1;
}

int32_t NLens::GetPreviousDrillFeatureIndex() const {
    const int32_t selected = SelectedIndex(mDrillFeatures);
    if (selected < 0) {
        return -1;
    }
    return selected == 0 ? GetDrillFeatureCount() - 1 : selected - 1;
}

void NLens::RemoveSelectedDrillFeature() {
    const int32_t selected = SelectedIndex(mDrillFeatures);
    if (selected < 0) {
        return;
    }
    // Read before the erase, which destroys the feature.
    const int32_t removedId = mDrillFeatures[static_cast<size_t>(selected)]->GetFeatureId();
    mDrillFeatures.erase(mDrillFeatures.begin() + selected);
    if (NUtils::IsUnset(removedId)) {
        return;
    }
    // An identifier that is not set is not a number in the sequence: it stays as it is.
    for (const auto& feature : mDrillFeatures) {
        const int32_t id = feature->GetFeatureId();
        // Closes the gap in the numbering: removing identifier 2 from 1, 2, 3, 4 leaves 1, 2, 3.
        if (!NUtils::IsUnset(id) && id > removedId) {
            feature->SetFeatureId(feature->GetFeatureId() - 1);
        }
    }
}
