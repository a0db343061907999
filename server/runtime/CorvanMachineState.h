#pragma once
// The machine as the runtime reads it: the PLC exchange's cached copies of the PLC variables
// (no PLC traffic, no waiting), and the predicates that the reset and condition actions and the
// command queue ask. Every read takes its own copy under the PLC item's lock, so the host's
// polling thread and the command thread may ask at the same time. Without a PLC exchange every
// value reads as zero.

#include <cstdint>

#include "server/pvi/BRTypes.h"

namespace Corvan {

class TBRStrg;

// BRRequestStatus[code]; zero outside 0..255. The forms with `plc` read that PLC exchange (an
// export's held runtime's), the others the current runtime's.
tBRRequestStatus RequestStatus(int code);
tBRRequestStatus RequestStatus(TBRStrg* plc, int code);
// BRInfo[index]; 0 outside the variable.
int32_t Info(int index);
// BRInfo[index] read from the PLC now rather than from the cache. The caches of the PLC's
// variables are refreshed one after the other (and by several threads), so a cached request
// status can be newer than the cached info values; a check that concludes from a finished
// request that an info value was not reached reads the value afresh.
int32_t FreshInfo(int index);
bool Input(int index);
bool Output(int index);
double AnalogIn(int index);
// The same, read from the PLC now rather than from the status pass's last copy: a reading taken
// right after a move has ended must belong to the position reached.
double FreshAnalogIn(int index);
// BRAchsenInfo[axis]; an empty record outside 0..15.
tBRAchsInfo AxisInfo(int axis);
tBRAchsInfo AxisInfo(TBRStrg* plc, int axis);
// Whether the PLC's axis-information item is connected and axes 0 to 4 all exist.
bool AxesDataAvailable();

// Both parts of a request's entry read these values.
bool StatusIs(int code, int32_t status, int32_t result);

bool AxesHomed();
bool LoaderIsReset();  // the loader never counts as reset
bool ProbesRaised();
bool ProbesClosed();
bool AxesAtAutomationResetPosition();
bool AxesAtResetPosition();
bool LensClamped();
bool FrontDoorOpen();
bool VacuumRunning();
bool ToolStoreOpen();
bool ToolStoreExtended();
bool SpindleEmpty();
bool MotorsSimulated();
bool UnloadLoadActive(bool startedOnly);
bool ToolChangeActive();

}  // namespace Corvan
