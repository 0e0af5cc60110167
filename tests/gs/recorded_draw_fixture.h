// GS tests whose draws go through the real draw layer into the recording back end: the renderer
// started on the GPU path with a plain frame, and the draw layer reset around every test.
#pragma once
#include "gs/interp/gs_interp.h"
#include "gs_fixture.h"
#include "port/console/sce_gs.h"
#include "port/gs/gpu_services.h"
#include "support/gs_record_backend.h"

class RecordedDrawFixture : public GsFixture {
protected:
    // The modules a test looks at, reset after the draw layer and before the renderer starts.
    virtual void ResetModules() {}
    void SetUp() override {
        Start("gpu");
        RecBackend_Reset();
        GsDraw_ResetForTest();
        GsInterp_ShowResetForTest();  // no picture of another test's frame is pending
        GsInterp_ResetForTest();
        ResetModules();
        ops_ = *GsGpu_Ops();
        ops_.init = InitOnRecorder;
        Gs_SetDrawOps(&ops_);
        TurnOn();
        ASSERT_EQ(GsGpu_Enabled(), 1);
        PlainFrame();
        gGsMainFbp = 0;
    }
    void TearDown() override {
        GsInterp_ShowResetForTest();
        GsInterp_ResetForTest();
        GsDraw_ResetForTest();
        GsDraw_SetBackend(nullptr);
        GsFixture::TearDown();
    }

private:
    static int InitOnRecorder() {
        GsDraw_SetBackend(RecBackend_Get());
        return GsDraw_Alloc();
    }
    static inline GsDrawOps ops_{};
};
