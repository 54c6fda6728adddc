// The fan curve settings text: hex from the settings file and the model database.
#include "curves/QuorvaneFanSpeedCurve.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CQuorvaneFanSpeedCurve curve;
    if (CQuorvaneFanSpeedCurve::Decode(text.c_str(), curve)) {
        // What decodes is a usable curve that encodes and decodes to itself.
        if (!curve.IsInitialized() || curve.GetNodeCount() > curve.GetMaxNodes())
            __builtin_trap();
        CQuorvaneFanSpeedCurve again;
        if (!CQuorvaneFanSpeedCurve::Decode(CQuorvaneFanSpeedCurve::Encode(curve).c_str(), again) ||
            again.GetNodeCount() != curve.GetNodeCount() || again.GetStepMode() != curve.GetStepMode())
            __builtin_trap();
        for (float t = -60.0f; t <= 160.0f; t += 7.5f) {
            float s = curve.Calc(t);
            if (!(s >= 0.0f && s <= 100.0f))
                __builtin_trap();
        }
        CQuorvaneFanSpeedCurve::Validate(curve);
    }
    return 0;
}
