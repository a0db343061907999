#pragma once
// The keys of the settings file, in file order, with their types and defaults: the one list
// from which the settings object's fields and its loading and saving are made. Each list takes
// one macro per type: INT(name, default), REAL(name, default) and TEXT(name, capacity with the
// terminator, default).

// Section "Setup".
#define TARVO_SETUP_KEYS(INT, REAL, TEXT)         \
    INT(Version, 1)                               \
    TEXT(SoftwareVersion, 84, "V1.00")            \
    INT(EyeToggle, 0)                             \
    INT(RimlessSBOverride, 0)                     \
    INT(GroovedSBOverride, 0)                     \
    INT(StripLeadingZeros, 1)                     \
    REAL(ThinGrooveEdge, 2.0)                     \
    REAL(FixedBevelDist, 1.5)                     \
    REAL(BevelPercent, 33.0)                      \
    REAL(ScreenSaver, 60.0)                       \
    INT(RightRecutCursor, 0)                      \
    INT(LeftRecutCursor, 1)                       \
    INT(SmartRoughing, 0)                         \
    INT(LensClamp, 0)                             \
    INT(SizeDimension, 0)                         \
    INT(DefaultMaterial, 1)                       \
    REAL(TraceSizeAdj, 0.0)                       \
    REAL(BevelAdj, 0.0)                           \
    REAL(ShelfAdj, 0.0)                           \
    REAL(AxisAdj, 0.0)                            \
    INT(Language, 0)                              \
    INT(HostPort, 0)                              \
    INT(HostConnection, 0)                        \
    INT(HostBaudRate, 9600)                       \
    REAL(HostDevicePort, 50000.0)                 \
    REAL(RemoteDevicePort, 33512.0)               \
    TEXT(RemoteIPAddress, 16, "192.168.1.100")    \
    INT(HostMaxTRCFMT, 1)                         \
    INT(HostInitLevel, 2)                         \
    REAL(XBias, 20.45)                            \
    REAL(YBias, 110.57)                           \
    REAL(BevelBias, 119.75)                       \
    REAL(AxisBias, 0.0)                           \
    REAL(TiltBias, 0.0)                           \
    REAL(RadiusBias, 0.0)                         \
    REAL(SizeBias, 0.0)                           \
    REAL(ZDepthBias, 0.0)                         \
    REAL(VelScan, 3.0)                            \
    REAL(TiltReduction, 10.0)                     \
    REAL(VacuumLife, 300.0)                       \
    REAL(VacuumCount, 0.0)                        \
    REAL(VacuumTotalCount, 0.0)                   \
    REAL(ProbeTipLife, 2000.0)                    \
    REAL(ProbeTipCount, 0.0)                      \
    REAL(MaxTiltBevel, 55.0)                      \
    REAL(MaxTiltRimless, 55.0)                    \
    REAL(MaxTiltShelf, 55.0)                      \
    INT(Automation, 0)                            \
    INT(ProtectSetup, 1)                          \
    INT(ProtectTool, 1)                           \
    INT(ProtectMaterial, 1)                       \
    INT(ProtectFrame, 1)                          \
    INT(ProtectMaint, 1)                          \
    INT(ProtectCalibration, 1)                    \
    TEXT(Password, 160, "0")                      \
    REAL(BevelFrontMinDist, 0.5)                  \
    REAL(BevelBackMinDist, 0.5)                   \
    REAL(MinFeedRate, 3.0)                        \
    REAL(MaxFeedRate, 6.0)                        \
    INT(LmatidFormat, 1)                          \
    INT(DefaultEdgeAngle, 70)                     \
    REAL(DefaultEdgeAngleModifier, 0.0)           \
    INT(DefaultGrooveAngle, 68)                   \
    REAL(DefaultGrooveAngleModifier, 0.0)         \
    INT(DefaultRimlessAngle, 70)                  \
    REAL(DefaultRimlessAngleModifier, 0.0)        \
    REAL(RoughDifferential, 1.5)                  \
    REAL(RoughDifferentialRimless, 1.5)           \
    INT(AutomationFirstEye, 76)                   \
    INT(BarcodeTimeout, 30)                       \
    INT(DefaultBevel, 0)                          \
    REAL(ZBiasRough, 0.0)                         \
    INT(CycleOrder, 1)                            \
    INT(AutomationProbeInside, 1)                 \
    INT(LastBackup, 0)                            \
    INT(LastWarmup, 0)                            \
    INT(CycleTotalCount, 0)                       \
    INT(BarcodeType, 1)                           \
    REAL(Tool1PositionX, -1.0)                    \
    REAL(Tool1PositionY, -1.0)                    \
    REAL(Tool1PositionZ, -1.0)                    \
    INT(ProbeType, -1)                            \
    REAL(ZPyxoRoughMin, -10.0)                    \
    REAL(ZPyxoRoughMax, 10.0)                     \
    REAL(ChangeProbeTipsX, 210.0)                 \
    REAL(ChangeProbeTipsY, 190.0)                 \
    REAL(ChangeProbeTipsZ, 0.0)                   \
    INT(ChangeProbeTipsLowerProbe, 1)             \
    INT(KeepExistingJobData, 0)                   \
    REAL(CAxisLoadPos, 63.0)                      \
    INT(LocalJobsStartWithZero, 1)                \
    INT(DisableVacuum, 0)                         \
    INT(EOB, 0)                                   \
    TEXT(JobsFolder, 256, "Jobs")                 \
    TEXT(PreviousJobsFolder, 256, "PreviousJobs") \
    TEXT(FramesFolder, 256, "Frames")             \
    INT(DefaultDrillReference, 69)                \
    TEXT(SurfaceMapFolder, 256, "Surface")        \
    INT(SpindleType, 0)                           \
    INT(ProbeFirst, 0)                            \
    INT(VerifyCutout, 0)                          \
    REAL(GrooveDepth, 0.5)                        \
    REAL(GrooveWidth, 0.5)                        \
    INT(ProbeBlankOffset, 0)                      \
    REAL(PolishingTiltOffset, 0.0)                \
    INT(AutoBevelMethod, 7)                       \
    REAL(AutoBevelPercentModifier, 33.3)          \
    REAL(AutoBevelFixedModifier, 1.0)             \
    INT(CenterAutoBevel, 1)                       \
    INT(BaseBevelOffsetFormat, 6)                 \
    INT(DisplayMessages, 0)                       \
    INT(CentralVacuum, 0)                         \
    REAL(ProbeDeltaWarning, 0.5)                  \
    INT(Block180Offset, 0)                        \
    INT(MinSafetyBevelEdgeWarning, 1)             \
    REAL(MinSafetyBevelEdgeBevel, 3.0)            \
    REAL(MinSafetyBevelEdgeRimless, 1.0)          \
    REAL(MinSafetyBevelEdgeGroove, 1.5)           \
    INT(AlwaysReprobeSmaller, 0)                  \
    INT(DontGrooveThinEdge, 0)                    \
    INT(DontSafetyBevelThinEdge, 0)               \
    INT(DontSafetyBevelSmallB, 0)                 \
    INT(DefaultSBTool, 0)                         \
    INT(CarvingTool, 0)

// Section "Timer": carried through loading and saving only.
#define TARVO_TIMER_KEYS(REAL)             \
    REAL(SplashGuardTimeout, 4000.0)       \
    REAL(ScannerOn, 500.0)                 \
    REAL(RequestTimeout, 10000.0)          \
    REAL(MoveProbesTimeout, 2000.0)        \
    REAL(StorageDoorTimeout, 2000.0)       \
    REAL(ProbeTipsClose, 2000.0)           \
    REAL(ProbeTipsCloseMFunc, 2000.0)      \
    REAL(PivotLensClampTimeout, 2000.0)    \
    REAL(MoveToolStorageTimeout, 2000.0)   \
    REAL(IonizerToolCalib, 1000.0)         \
    REAL(LensClampTimer, 1000.0)           \
    REAL(Mister, 500.0)                    \
    REAL(ProbeTimeout, 500.0)              \
    REAL(LoaderDown, 2000.0)               \
    REAL(VacuumOffBlow, 500.0)             \
    REAL(VacuumOn, 1000.0)                 \
    REAL(VacuumOKTimeout, 1500.0)          \
    REAL(WaitForTray, 10000.0)             \
    REAL(FlushTray, 5000.0)                \
    REAL(ConveyorDelay, 500.0)             \
    REAL(TrayClampDelay, 200.0)            \
    REAL(TransOldTrayFromConveyor, 7000.0) \
    REAL(LoaderTap, 200.0)                 \
    REAL(LoaderTapDelay, 500.0)

// Section "AccessLock": the password that applies while none was set (kept as a salted hash
// once saved; six digits written by hand are hashed at the next load) and the values of the
// service procedure that computes the two responses to a challenge.
#define TARVO_ACCESS_KEYS(INT, TEXT)               \
    TEXT(DefaultPassword, 160, "640158")           \
    TEXT(ServicePermutation, 7, "402513")          \
    INT(ServiceChangedPosition, 3)                 \
    INT(ServiceChange, 7)                          \
    TEXT(ServiceTable, 21, "73915048266081937452") \
    TEXT(ServiceRotation, 4, "052")                \
    TEXT(ServiceOffsets, 7, "718293")
