/*
 * Checks that fan curves turn into fixed-length hex text and back, and that fan control settings
 * load and save through an IQuorvaneFanCurveStore. MemoryStore holds the model database in a map,
 * and it writes settings into the files of a temporary settings folder, which Written reads back
 * raw. Curve and Nodes build curves and flatten them so they can be compared. The tests cover
 * rejected text, per-fan keys that fall back to a default, the predefined list, speed validation,
 * and the flag helpers that pack the hysteresis and the period spin.
 */
#include "curves/QuorvaneFanSpeedCurve.h"
#include "tests/support/TempSettingsFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The model database in memory; settings go to the files of a temporary settings folder.
struct MemoryStore : IQuorvaneFanCurveStore {
    // Settings the program writes end up in this folder's files. Written reads them back as raw
    // text.
    CTempSettingsFolder folder;
    std::map<std::string, std::string> model;
    bool ReadModel(const char* k, std::string& v) override { return Find(model, k, v); }
    // The text the program wrote for a key of "Settings", or CTempSettingsFolder::kMissing.
    std::string Written(const char* k) const { return folder.RawValue("Profiles/Quorvane.cfg", "Settings", k); }
    // v is changed only when the key is found; a missing key leaves it as it was.
    static bool Find(const std::map<std::string, std::string>& m, const char* k, std::string& v) {
        auto it = m.find(k);
        if (it == m.end())
            return false;
        v = it->second;
        return true;
    }
};

// Adds the nodes in the order given, then sets the step mode, which is 0 unless a value is passed.
CQuorvaneFanSpeedCurve Curve(std::initializer_list<std::pair<float, float>> nodes, int step = 0) {
    CQuorvaneFanSpeedCurve c;
    for (auto& n : nodes)
        c.AddNode(n.first, n.second);
    c.SetStepMode(step);
    return c;
}

// Turns the nodes into (temperature, speed) pairs so two curves compare with EXPECT_EQ.
std::vector<std::pair<float, float>> Nodes(const CFanSpeedCurve& c) {
    std::vector<std::pair<float, float>> out;
    for (int i = 0; i < c.GetNodeCount(); i++)
        out.push_back({c.GetNode(i)->GetTemperature(), c.GetNode(i)->GetFanSpeed()});
    return out;
}

} // namespace

// full fills every node slot. Temperatures rise by 2.5 from 20, and the last node's speed is
// 99.75, with each earlier node one lower.
TEST(FanCurveEncoding, RoundTripsKeepNodesAndModeIncludingAFullRecord) {
    CQuorvaneFanSpeedCurve full;
    for (int i = 0; i < full.GetMaxNodes(); i++)
        full.AddNode(20.0f + 2.5f * i, 99.75f - (full.GetMaxNodes() - 1 - i)); // last byte of the record is data
    CQuorvaneFanSpeedCurve cases[] = {Curve({{30, 40}, {50, 50}, {80, 80}, {90, 100}}),
                                      Curve({{40, 0}, {60, 55.5f}}, 1), full};
    for (const CQuorvaneFanSpeedCurve& c : cases) {
        std::string text = CQuorvaneFanSpeedCurve::Encode(c);
        // Every encoding is exactly 512 uppercase hex characters, whatever the node count.
        ASSERT_EQ(512u, text.size());
        EXPECT_EQ(std::string::npos, text.find_first_not_of("0123456789ABCDEF"));
        CQuorvaneFanSpeedCurve back;
        ASSERT_TRUE(CQuorvaneFanSpeedCurve::Decode(text.c_str(), back));
        EXPECT_EQ(Nodes(c), Nodes(back));
        EXPECT_EQ(c.GetStepMode(), back.GetStepMode());
    }
}

TEST(FanCurveEncoding, DamagedTextIsRejectedAndLeavesTheCurveAlone) {
    std::string good = CQuorvaneFanSpeedCurve::Encode(Curve({{30, 40}, {50, 50}, {80, 80}}));
    // A record only as long as its nodes still decodes (the rest is zero-filled).
    CQuorvaneFanSpeedCurve shortened;
    // Each node takes 16 characters after a 16-character header: 16 + 3 * 16 = 64, which is the
    // header plus the three nodes.
    EXPECT_TRUE(CQuorvaneFanSpeedCurve::Decode(good.substr(0, 8 * 2 + 3 * 8 * 2).c_str(), shortened));
    EXPECT_EQ(3, shortened.GetNodeCount());

    std::string decreasingTemps = CQuorvaneFanSpeedCurve::Encode(Curve({{30, 40}, {50, 50}}));
    // Offset 16 is node 0's temperature and offset 32 is node 1's, so both nodes now share one
    // temperature, and the test expects that to be rejected.
    decreasingTemps.replace(16, 8, decreasingTemps.substr(32, 8)); // node 0 temperature := node 1's
    std::string badFlags = good;
    badFlags[0] = 'F';
    // The damaged texts are: empty, non-hex, one lone digit, 40 characters that stop partway
    // through node 1, two records with a changed node or header, and 8 characters that are shorter
    // than the header.
    const std::string damaged[] = {"", "ZZ", "0", good.substr(0, 40), decreasingTemps, badFlags, "FFFFFFFF"};
    for (const std::string& text : damaged) {
        // The curve starts with one node so that a failed Decode can be seen to leave it
        // unchanged.
        CQuorvaneFanSpeedCurve c = Curve({{10, 20}});
        EXPECT_FALSE(CQuorvaneFanSpeedCurve::Decode(text.c_str(), c)) << text;
        EXPECT_EQ(Nodes(Curve({{10, 20}})), Nodes(c));
    }
}

// The key with no number is the first fan's curve, and "Curve2" is the second fan's. A key that is
// bad or missing falls back to the default, and a period of 20 is read back as 100.
TEST(FanCurveSettings, LoadsFlagsPeriodAndCurvesFallingBackToTheDefault) {
    MemoryStore store;
    CQuorvaneFanSpeedCurve mine = Curve({{20, 30}, {70, 90}}, 1);
    std::string user = "[Settings]\r\n"
                       "SwAutoFanControl=1\r\n"
                       "SwAutoFanControlFlags=3000000Dh\r\n"
                       "SwAutoFanControlPeriod=20\r\n"
                       "SwAutoFanControlCurve=0100\r\n"          // truncated: rejected
                       "SwAutoFanControlCurve3=not a curve\r\n"; // rejected
    user += "SwAutoFanControlCurve2=" + CQuorvaneFanSpeedCurve::Encode(mine) + "\r\n";
    store.folder.Write("Profiles/Quorvane.cfg", user);
    QUORVANE_FAN_CONTROL_SETTINGS s;
    QvLoadFanControlSettings(store, s);
    EXPECT_TRUE(s.bEnabled);
    EXPECT_EQ(0x3000000Du, s.dwFlags);
    EXPECT_EQ(100, s.nPeriod);
    std::vector<std::pair<float, float>> builtIn = {{30, 40}, {50, 50}, {80, 80}, {90, 100}};
    EXPECT_EQ(builtIn, Nodes(s.curves[0]));
    EXPECT_EQ(Nodes(mine), Nodes(s.curves[1]));
    EXPECT_EQ(1, s.curves[1].GetStepMode());
    EXPECT_EQ(builtIn, Nodes(s.curves[2]));
    EXPECT_EQ(builtIn, Nodes(s.curves[3]));

    // The model database's default replaces the built-in one; a broken one does not.
    store.model["SwAutoFanControlCurve"] = CQuorvaneFanSpeedCurve::Encode(Curve({{45, 35}, {85, 95}}));
    QvLoadFanControlSettings(store, s);
    EXPECT_EQ(Nodes(Curve({{45, 35}, {85, 95}})), Nodes(s.curves[0]));
    // A four-character record is rejected, so the built-in default returns even though the
    // previous load used the model's default.
    store.model["SwAutoFanControlCurve"] = "0000";
    QvLoadFanControlSettings(store, s);
    EXPECT_EQ(builtIn, Nodes(s.curves[0]));

    // A period of 999999 is clamped down to 60000.
    SetSettingString(QvSetting::SwAutoFanControlPeriod, "999999");
    QvLoadFanControlSettings(store, s);
    EXPECT_EQ(60000, s.nPeriod);
}

// With a fan count of 2, only the curve keys of the first two fans are written. Flags are saved as
// eight hex digits followed by "h".
TEST(FanCurveSettings, SavesOneKeyPerFanOfTheCardAndFlagsAsHex) {
    MemoryStore store;
    QUORVANE_FAN_CONTROL_SETTINGS s;
    s.bEnabled = TRUE;
    s.dwFlags = 0x3500000D;
    s.nPeriod = 2000;
    for (auto& c : s.curves)
        CQuorvaneFanSpeedCurve::GetBuiltInDefault(c);
    s.curves[1] = Curve({{35, 45}, {75, 85}});
    QvSaveFanControlSettings(s, 2);
    EXPECT_EQ("1", store.Written("SwAutoFanControl"));
    EXPECT_EQ("3500000Dh", store.Written("SwAutoFanControlFlags"));
    EXPECT_EQ("2000", store.Written("SwAutoFanControlPeriod"));
    EXPECT_NE(CTempSettingsFolder::kMissing, store.Written("SwAutoFanControlCurve2"));
    EXPECT_EQ(CTempSettingsFolder::kMissing, store.Written("SwAutoFanControlCurve3"));
    QUORVANE_FAN_CONTROL_SETTINGS back;
    QvLoadFanControlSettings(store, back);
    EXPECT_EQ(s.dwFlags, back.dwFlags);
    EXPECT_EQ(Nodes(s.curves[1]), Nodes(back.curves[1]));
}

// Entries are read from Curve0 upward, and the list ends at the first entry with no comma or with
// bad curve text. Names are trimmed of spaces. Curve3 is never reached here.
TEST(FanCurveSettings, PredefinedListStopsAtTheFirstBadEntry) {
    MemoryStore store;
    std::string a = CQuorvaneFanSpeedCurve::Encode(Curve({{30, 30}, {80, 100}}));
    store.model["SwAutoFanControlCurve0"] = " Silent , " + a;
    store.model["SwAutoFanControlCurve1"] = "Loud," + a;
    store.model["SwAutoFanControlCurve2"] = "NoComma" + a;
    store.model["SwAutoFanControlCurve3"] = "After," + a;
    auto list = QvLoadPredefinedFanCurves(store);
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("Silent", list[0].name);
    EXPECT_EQ(a, list[0].encoded);
    store.model["SwAutoFanControlCurve1"] = "Broken,1234";
    EXPECT_EQ(1u, QvLoadPredefinedFanCurves(store).size());
}

// Speeds may stay level but must not fall; a single node counts as valid.
TEST(FanCurveValidation, SpeedsMustNotFallAndNodesMustFit) {
    EXPECT_EQ(QV_FAN_CURVE_DECREASING, CQuorvaneFanSpeedCurve::Validate(Curve({{30, 40}, {50, 50}, {70, 45}})));
    EXPECT_EQ(QV_FAN_CURVE_VALID, CQuorvaneFanSpeedCurve::Validate(Curve({{30, 40}, {50, 50}, {70, 50}})));
    EXPECT_EQ(QV_FAN_CURVE_VALID, CQuorvaneFanSpeedCurve::Validate(Curve({{30, 40}})));
}

// The step-mode hysteresis sits in the top nibble and the linear one in the nibble below it.
// Setting 5 on the linear nibble of 0x3000000D and clearing the three flags gives 0x35000000.
// Asking for 99 is clamped to 15, which gives 0xF0000000.
TEST(FanControlFlags, HysteresisNibblePerCurveModeAndPeriodSpin) {
    EXPECT_EQ(3, QvGetFanHysteresis(0x3000000D, TRUE));
    EXPECT_EQ(0, QvGetFanHysteresis(0x3000000D, FALSE));
    // The page's apply on a linear curve: the step-mode nibble stays, the check boxes cleared.
    DWORD f = QvSetFanHysteresis(0x3000000D, FALSE, 5);
    for (DWORD bit : {QV_FAN_CONTROL_FORCE_UPDATE, QV_FAN_CONTROL_OVERRIDE_ZERO, QV_FAN_CONTROL_FIRMWARE})
        f = QvSetFlag(f, bit, FALSE);
    EXPECT_EQ(0x35000000u, f);
    EXPECT_EQ(0xF0000000u, QvSetFanHysteresis(0, TRUE, 99));

    // The spin steps by 100 below 1000 and by 1000 going up from 1000, clamped to 100..60000. For
    // example, 1000 down gives 900, 99 up gives 199, and 150 down gives 100.
    struct {
        int from;
        BOOL up;
        int to;
    } spins[] = {{100, FALSE, 100}, {900, TRUE, 1000}, {1000, TRUE, 2000},   {1000, FALSE, 900},
                 {100, TRUE, 200},  {99, TRUE, 199},   {60000, TRUE, 60000}, {150, FALSE, 100}};
    for (auto& s : spins)
        EXPECT_EQ(s.to, QvStepFanControlPeriod(s.from, s.up)) << s.from << (s.up ? " up" : " down");
}
