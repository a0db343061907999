/*
 * A test fills the tables and fields of FakeSources, builds a record with MakeRecord and hands
 * both to the conversion, which asks for settings, materials and tools through the overridden
 * getters. A failed lookup answers kUnsetInt for the catalogue and size tables but 0 for the setup
 * table. The two Show overrides record the call instead of opening a box, so a test can count or
 * read the messages afterwards. The free functions at the end build set field values, a traced
 * circle and a drill.
 */
#pragma once
// Plain fakes of the host-record conversion: conversion sources from tables, and host records
// built field by field.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Comm/DCSParse/DcsJobConversion.h"
#include "Comm/DCSParse/DcsRecord.h"
#include "src/utils/core/NUnset.h"

namespace jobrun {

class FakeSources : public TConversionSources {
public:
    TConversionSettings settings;
    std::vector<TConversionMaterial> materials;
    // ToolID -> (position, type)
    std::map<int32_t, std::pair<int32_t, int32_t>> catalogue;
    // size -> position
    std::map<int32_t, int32_t> installedBySize;
    // Kept apart from installedBySize: a size entered in only one of the two tables is not found
    // by the other lookup.
    std::map<int32_t, int32_t> cuttersBySize;
    // position -> (type, profile)
    std::map<int32_t, std::pair<int32_t, int32_t>> setup;
    int32_t defaultRoughing = 3;
    int32_t finishingGroup = 4;
    int32_t cutterGroup = 5;
    double grooveMax = 1.2;
    int missingTraceBoxes = 0;

    TConversionSettings Settings() const override { return settings; }
    std::vector<TConversionMaterial> Materials() const override { return materials; }
    // A position of 0 or below counts as not installed. An entry {0, 9} gives kUnsetInt here,
    // while CatalogueToolType still answers 9 for the same id.
    int32_t CatalogueToolPosition(int32_t id) const override {
        auto it = catalogue.find(id);
        return it == catalogue.end() || it->second.first <= 0 ? NUtils::kUnsetInt
                                                              : it->second.first;
    }
    int32_t CatalogueToolType(int32_t id) const override {
        auto it = catalogue.find(id);
        return it == catalogue.end() ? NUtils::kUnsetInt : it->second.second;
    }
    int32_t InstalledToolForSize(int32_t size, bool) const override {
        auto it = installedBySize.find(size);
        return it == installedBySize.end() ? NUtils::kUnsetInt : it->second;
    }
    int32_t InstalledCutterForSize(int32_t size) const override {
        auto it = cuttersBySize.find(size);
        return it == cuttersBySize.end() ? NUtils::kUnsetInt : it->second;
    }
    // An empty position answers 0, not kUnsetInt, so a test that forgets to fill setup gets a tool
    // of type 0 and profile 0.
    int32_t SetupToolType(int32_t p) const override {
        auto it = setup.find(p);
        return it == setup.end() ? 0 : it->second.first;
    }
    int32_t SetupToolProfile(int32_t p) const override {
        auto it = setup.find(p);
        return it == setup.end() ? 0 : it->second.second;
    }
    int32_t DefaultRoughingChoice(const DCSInEyeStruct&) const override { return defaultRoughing; }
    int32_t FinishingToolGroupValue() const override { return finishingGroup; }
    int32_t FinishingCutterGroupValue() const override { return cutterGroup; }
    double GrooveWidthMaximum() const override { return grooveMax; }
    void ShowMissingTraceData() override { ++missingTraceBoxes; }
    // Title and text are joined with a bar into one entry, so a search for a fragment finds it in
    // either part.
    void ShowTraceProblem(const std::string& title, const std::string& text) override {
        traceBoxes.push_back(title + "|" + text);
    }
    std::vector<std::string> traceBoxes;
};

inline DcsInt I(int32_t v) {
    return DcsInt{v, true};
}
inline DcsFloat F(float v) {
    return DcsFloat{v, true};
}
inline DcsText T(std::string v) {
    return DcsText{std::move(v), true};
}

// A circle of the radius (mm) as an equiangular trace of 360 points.
inline void Circle(DCSInEyeStruct& eye, double radiusMm) {
    eye.Trace.Kind = 'E';
    eye.Trace.Count = 360;
    // Radii are held in hundredths of a millimetre: 25.0 mm is stored as 2500.0 at each of the 360
    // points.
    eye.Radii.assign(360, radiusMm * 100.0);
    eye.Angles.clear();
}

// A record of job "J100" for both eyes with a 25 mm circle on the right eye only.
inline std::unique_ptr<DCSInStruct> MakeRecord(const std::string& number = "J100") {
    auto record = std::make_unique<DCSInStruct>();
    record->Job = T(number);
    record->Do = 'B';
    Circle(record->Right, 25.0);
    return record;
}

inline DrillEStruct Drill(char eye, const std::string& reference, float startX) {
    DrillEStruct d;
    d.Eye = eye;
    d.Reference = reference;
    d.StartX = startX;
    // Start and end coincide, and the depth of 0.0 converts to a through hole; a test that wants
    // another kind overwrites DepthValue.
    d.StartY = 5.0F;
    d.Diameter = 1.4F;
    d.EndX = startX;
    d.EndY = 5.0F;
    d.DepthValue = 0.0;
    d.FeatureType = 1;
    d.AngleMode = "F";
    return d;
}

}  // namespace jobrun
