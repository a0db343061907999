#pragma once
// What the job screen asks of the rest of the program about tools, materials and the machine,
// behind one narrow interface: the program's answer reads the settings' tool table, the tool
// catalogue and the machine; a test answers from plain tables.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class NListOfTools;
class NSetup;
struct TRunSettings;

class TJobEnvironment {
public:
    virtual ~TJobEnvironment() = default;

    // The tool kind and profile the set-up has at a holder position 1-7 (0: none).
    virtual int32_t ToolType(int32_t position) const = 0;
    virtual int32_t ToolProfile(int32_t position) const = 0;
    // The tool store holds a catalogue tool at that position.
    virtual bool IsToolInstalledAt(int32_t position) const = 0;
    // The catalogue tool at the position: its cut radius and flute length (0 without one).
    virtual double ToolCutRadius(int32_t position) const = 0;
    virtual double ToolFluteLength(int32_t position) const = 0;
    // The catalogue holds a tool of that kind and profile at that position.
    virtual bool CatalogueHasToolAt(int32_t type, int32_t profile, int32_t position) const = 0;

    // The catalogue's materials as (id counted from 1, name); an id may be missing.
    virtual std::vector<std::pair<int32_t, std::string>> Materials() const = 0;
    virtual bool HasMaterial(int32_t id) const = 0;

    // The diagnostics screen's operation mode (0 normal operation, 4 lens simulation, ...) and
    // its setter: the job screen sets a mode it does not know back to 0.
    virtual int32_t OperationMode() const = 0;
    virtual void SetOperationMode(int32_t mode) { (void)mode; }
    // The lens clamp is configured to stay over the chuck.
    virtual bool KeepClampOverChuck() const = 0;
    // The machine object exists with its server link.
    virtual bool IsMachineOnline() const = 0;
    // The lens panels draw with OpenGL (a test without a display answers false).
    virtual bool UsesOpenGL() const { return true; }
    // The program runs in its text-export mode.
    virtual bool IsTranslationMode() const { return false; }
    // The catalogue holds material settings for the tool at the position and the material (id
    // counted from 1), for a full-rim frame or not.
    virtual bool HasSettingsForTool(int32_t position, int32_t materialId, bool fullRim) const {
        (void)position, (void)materialId, (void)fullRim;
        return false;
    }
    // The material's name; empty for a material the catalogue lacks.
    virtual std::string MaterialName(int32_t id) const;

    // The tool store's catalogue with the material catalogue inside; null without one. The tool
    // choice and the cycle input read tools and materials here.
    virtual NListOfTools* ToolCatalogue() const { return nullptr; }
    // The probing system's points per turn ("ProbePoints"); 0 without a machine.
    virtual int32_t ProbePoints() const { return 0; }
    // The holder position of the tool in the spindle; 0 without one or without a machine link.
    virtual int32_t SpindleToolPosition() const { return 0; }

    // The machine as the Start panel sees it (no machine: all false, loader type 0).
    virtual bool HasMachine() const { return false; }
    virtual bool IsMachineLocked() const { return false; }
    virtual bool IsReadyToStartACycle() const { return false; }
    virtual int32_t LoaderType() const { return 0; }
    // The machine's spindle type (0 or 1; others need no warm-up), whether it is in error, and
    // its health's air pressure.
    virtual int32_t SpindleType() const { return -1; }
    virtual bool IsMachineInError() const { return false; }
    virtual bool IsAirPressureLow() const { return false; }
    // The tower: whether the red light blinks; all lights off and one on (0 red, 1 yellow,
    // 2 green), blinking or steady.
    virtual bool IsRedLightBlinking() const { return false; }
    virtual void ShowTowerLight(int32_t light, bool blinking) { (void)light, (void)blinking; }
    // Start-up's machine settings the screen passes on when shown: the coordinate system's
    // 180-degree block offset, a central vacuum.
    virtual void UseBlock180Offset() {}
    virtual void UseCentralVacuum() {}
    // The machine has the loader automation installed.
    virtual bool HasAutomationInstalled() const { return false; }
    // The machine's start button is pressed (its cached state).
    virtual bool IsStartButtonPressed() const { return false; }

    // Where set-up tool positions hold a tool of that kind (and profile, unless negative).
    int32_t FindPosition(int32_t type, int32_t profile = -1) const;
    bool IsInstalled(int32_t type, int32_t profile = -1) const {
        return FindPosition(type, profile) > 0;
    }
};

// The program's answer without a machine: the settings' tool table and the tool catalogue the
// settings know, and the program's operation mode (0 at every start, never saved).
class TProgramJobEnvironment : public TJobEnvironment {
public:
    explicit TProgramJobEnvironment(NSetup& setup);
    int32_t ToolType(int32_t position) const override;
    int32_t ToolProfile(int32_t position) const override;
    bool IsToolInstalledAt(int32_t position) const override;
    double ToolCutRadius(int32_t position) const override;
    double ToolFluteLength(int32_t position) const override;
    bool CatalogueHasToolAt(int32_t type, int32_t profile, int32_t position) const override;
    std::vector<std::pair<int32_t, std::string>> Materials() const override;
    bool HasMaterial(int32_t id) const override;
    bool HasSettingsForTool(int32_t position, int32_t materialId, bool fullRim) const override;
    NListOfTools* ToolCatalogue() const override;
    int32_t OperationMode() const override;
    void SetOperationMode(int32_t mode) override;
    // The mode is then the program's run settings' (chosen on the diagnostics screen).
    void SetRunSettings(TRunSettings* settings) { mRunSettings = settings; }
    bool KeepClampOverChuck() const override { return false; }
    bool IsMachineOnline() const override { return false; }

private:
    NSetup& mSetup;
    // Written by the screens on the GUI thread; read by the cycle side's threads too.
    std::atomic<int32_t> mOperationMode{0};
    TRunSettings* mRunSettings = nullptr;
};
