#pragma once
// One context per profile field, for tests that walk the whole field table: the context uses that
// field alone (with what it travels with: the curve an offset core clock), at its default, and a
// sample value to apply and find again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tuning/ProfileFields.h"

namespace profile_samples {

// Unsigned samples lie beyond INT_MAX, so that "%u" and "%d" tell them apart; signed ones are
// negative.
const int kUnsigned = static_cast<int>(3000000000u);
const int kSigned = -123000;
const int kFanSpeed = 55;

// A curve that survives the control memory's fixed-point form exactly.
inline QV_VF_CURVE Curve() {
    QV_VF_CURVE curve;
    memset(&curve, 0, sizeof(curve));
    VOLTAGE_FREQUENCY_CURVE_DESC& c = curve.desc;
    c.dwFlags = 1;
    c.dwLockedPoint = 2;
    c.dwPointCount = 2;
    c.points[0] = {700.0f, 1200.0f, -15.5f};
    c.points[1] = {800.0f, 1500.0f, 30.0f};
    c.dwTupleFlags = 1;
    c.dwPowerTupleCount = 1;
    c.powerTuples[0] = {90.0f, 1, -45.0f, 5};
    return curve;
}

// Makes c use field (once: a field already in use keeps its value).
inline void Support(CQuorvaneContext& c, const QV_PROFILE_FIELD& field) {
    auto support = [](QUORVANE_CONTROL_DESC& control, bool isSigned, bool isSwitch) {
        if (control.bSupported)
            return;
        control.bSupported = TRUE;
        control.nMin = isSwitch ? 0 : (isSigned ? -500000 : 500);
        control.nMax = isSwitch ? 1 : (isSigned ? 700000 : -1); // unsigned: up to 0xFFFFFFFF
        control.nDefault = control.nPending = control.nApplied = isSigned ? 0 : 600;
    };
    switch (field.kind) {
    case QV_PROFILE_FIELD_CONTROL:
        support(c.*field.pControl, field.bSigned, field.unit == QV_PROFILE_UNIT_SWITCH);
        break;
    case QV_PROFILE_FIELD_CURVE:
        support(c.coreClockBoost, true, false);
        c.bCurveSupported = TRUE;
        break;
    case QV_PROFILE_FIELD_FAN_MODE:
    case QV_PROFILE_FIELD_FAN_SPEED:
        if (!c.bFanSupported)
            c.fans[0] = {20, 100, 40, 40, TRUE, TRUE};
        c.bFanSupported = TRUE;
        c.nFanCount = 1;
        break;
    }
}

inline CQuorvaneContext ContextFor(const QV_PROFILE_FIELD& field) {
    CQuorvaneContext c;
    Support(c, field);
    return c;
}

// Applies the sample (a control's moved by shift, to tell fields apart); returns the text the
// profile section holds for it.
inline std::string Apply(CQuorvaneContext& c, const QV_PROFILE_FIELD& field, int shift = 0) {
    switch (field.kind) {
    case QV_PROFILE_FIELD_CONTROL:
        if (field.unit == QV_PROFILE_UNIT_SWITCH) {
            (c.*field.pControl).nApplied = 1;
            return "1";
        }
        (c.*field.pControl).nApplied = field.bSigned ? kSigned - shift : kUnsigned + shift;
        return field.bSigned ? std::to_string(kSigned - shift)
                             : std::to_string(static_cast<unsigned>(kUnsigned + shift));
    case QV_PROFILE_FIELD_CURVE:
        c.curveApplied = Curve();
        return EncodeVFCurve(c.curveApplied);
    case QV_PROFILE_FIELD_FAN_MODE:
    case QV_PROFILE_FIELD_FAN_SPEED:
        c.fans[0].bAutoApplied = FALSE;
        c.fans[0].nApplied = kFanSpeed;
        return field.kind == QV_PROFILE_FIELD_FAN_MODE ? "0" : std::to_string(kFanSpeed);
    }
    return "";
}

// The sample arrived as the pending value of a context made by ContextFor.
inline void ExpectLoaded(const CQuorvaneContext& c, const QV_PROFILE_FIELD& field) {
    switch (field.kind) {
    case QV_PROFILE_FIELD_CONTROL:
        EXPECT_EQ((c.*field.pControl).nPending,
                  field.unit == QV_PROFILE_UNIT_SWITCH ? 1 : (field.bSigned ? kSigned : kUnsigned))
            << field.lpKey;
        break;
    case QV_PROFILE_FIELD_CURVE: {
        const QV_VF_CURVE expected = Curve();
        EXPECT_EQ(memcmp(&c.curvePending, &expected, sizeof(expected)), 0) << field.lpKey;
        break;
    }
    case QV_PROFILE_FIELD_FAN_MODE:
    case QV_PROFILE_FIELD_FAN_SPEED:
        EXPECT_FALSE(c.fans[0].bAutoPending) << field.lpKey;
        EXPECT_EQ(c.fans[0].nPending, kFanSpeed) << field.lpKey;
        break;
    }
}

} // namespace profile_samples
