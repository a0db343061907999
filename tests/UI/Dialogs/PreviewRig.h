#pragma once
// The job screen of the job-screen fixture, its preview area shown, and a preview frame over it.

#include <memory>

#include "JobScreen/JobScreenFixture.h"
#include "UI/Dialogs/PreviewFrame.h"

namespace previewtest {

inline const char* const kHeights[] = {"ShelfHeightTopEdit", "ShelfHeightRightEdit",
                                       "ShelfHeightBottomEdit", "ShelfHeightLeftEdit"};

struct PreviewRig {
    jobtest::ScreenFixture screen;
    int refreshes = 0;
    std::unique_ptr<TPreviewFrame> frame;

    PreviewRig() {
        screen.form->ShowSideFrame(TJobForm::TSideFrame::Preview);
        frame = std::make_unique<TPreviewFrame>(screen.form->FindControl("PreviewFrame"),
                                                [this] { ++refreshes; });
    }
    bool Shown(const char* name) const {
        return screen.form->FindControl(name)->isVisibleTo(screen.form.get());
    }
};

}  // namespace previewtest
