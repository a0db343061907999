/*
 * Puts the form over a machine built without a link before each test and takes both down in the
 * opposite order. The hardware values are written before BuildOffline so that the machine is built
 * with them. The form gets a pointer to mLinks, which in turn points at mRun, so both are fixture
 * members that outlive it.
 */
#pragma once
// The diagnostics screen shown over an offline machine of technician type 1, with its own run
// settings and the boxes going to a scripted service; reports are recorded.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "Misc/RecordingErrorHandler.h"
#include "UI/App/ScreenMachines.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/QtMessageService.h"
#include "UI/Screens/RunSettings.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UiTestSupport.h"
#include "cycles/CycleRig.h"
#include "src/utils/core/NMessageService.h"

class DiagnosticsOfflineRig : public testsupport::MachineRig {
protected:
    void SetUp() override {
        MachineRig::SetUp();
        WriteHardware({{"technicianType", "1"}});
        BuildOffline();
        uitest::EnsureApplication("ui_diagnostics");
        NUiMessages::SetService(&mMessages);
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        mLinks.runSettings = &mRun;
        mScreen =
            std::make_unique<TDiagnosticsForm>(mContext, MakeDiagnosticsMachine(mContext.machine),
                                               nullptr, std::function<void()>(), &mLinks);
        mScreen->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The form points at the machine and the links, so it goes before the message service is
        // cleared and the machine is taken down.
        mScreen.reset();
        NUiMessages::SetService(nullptr);
        MachineRig::TearDown();
    }

    misctest::RecordingErrorHandler mReports{"history.txt"};
    NScriptedMessageService mMessages;
    TRunSettings mRun;
    TScreenContext mContext;
    TDiagnosticsLinks mLinks;
    std::unique_ptr<TDiagnosticsForm> mScreen;
};
