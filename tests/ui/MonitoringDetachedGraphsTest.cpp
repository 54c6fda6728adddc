#include "ui/MonitoringDetachedGraphs.h"
#include "monitoring/MonitoringSource.h"
#include "monitoring/MonitoringTestEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// Three GPUs' temperatures and two usages, in list order.
struct Sources {
    CTestMonitoringEnvironment env;
    std::vector<std::unique_ptr<CQuorvaneMonitoringSource>> owned;
    std::vector<CQuorvaneMonitoringSource*> list;
    Sources() {
        for (const char* name :
             {"GPU1 temperature", "GPU1 usage", "GPU2 temperature", "GPU2 usage", "GPU3 temperature"}) {
            owned.push_back(std::make_unique<CQuorvaneMonitoringSource>());
            owned.back()->SetInternalName(name);
            list.push_back(owned.back().get());
        }
    }
    CQuorvaneMonitoringSource* operator[](int i) const { return list[i]; }
    // The views as "name,name|name" for compact expectations.
    std::string Describe(const CQuorvaneMonitoringDetachedGraphs& g) const {
        std::string out;
        for (const auto& view : g.GetViews()) {
            if (!out.empty())
                out += "|";
            for (size_t i = 0; i < view.size(); i++)
                out += (i ? "," : "") + view[i]->GetInternalName();
        }
        return out;
    }
};
} // namespace

TEST(MonitoringDetachedGraphs, DetachAttachAndGroups) {
    Sources s;
    CQuorvaneMonitoringDetachedGraphs g;
    g.Detach(s[2]);
    g.Detach(s[2]); // already detached: stays where it is, no second view
    EXPECT_EQ("GPU2 temperature", s.Describe(g));
    // The group of GPU1 follows in list order; the detached GPU2 graph keeps its view.
    g.DetachGroup(s[1], s.list);
    EXPECT_EQ("GPU2 temperature|GPU1 temperature|GPU1 usage", s.Describe(g));
    EXPECT_TRUE(g.IsDetached(s[0]));
    EXPECT_FALSE(g.IsDetached(s[3]));
    g.Attach(s[0]);
    EXPECT_EQ("GPU2 temperature|GPU1 usage", s.Describe(g));
    g.AttachView(0);
    EXPECT_EQ("GPU1 usage", s.Describe(g));
    g.AttachView(5); // no such view: nothing happens
    EXPECT_EQ("GPU1 usage", s.Describe(g));
}

TEST(MonitoringDetachedGraphs, OrderingStacksKindsAndSplitsBack) {
    Sources s;
    CQuorvaneMonitoringDetachedGraphs g;
    for (int i : {4, 3, 0, 2, 1})
        g.Detach(s[i]);
    // By type: the three temperatures in one view (list order), the usages in another.
    g.OrderByType(s.list);
    EXPECT_EQ("GPU1 temperature,GPU2 temperature,GPU3 temperature|GPU1 usage,GPU2 usage", s.Describe(g));
    g.SplitView(1);
    EXPECT_EQ("GPU1 temperature,GPU2 temperature,GPU3 temperature|GPU1 usage|GPU2 usage", s.Describe(g));
    g.OrderByGroup(s.list);
    EXPECT_EQ("GPU1 temperature|GPU1 usage|GPU2 temperature|GPU2 usage|GPU3 temperature", s.Describe(g));
    g.Attach(s[1]);
    g.OrderByType(s.list);
    g.ResetOrder(s.list);
    EXPECT_EQ("GPU1 temperature|GPU2 temperature|GPU2 usage|GPU3 temperature", s.Describe(g));
}

TEST(MonitoringDetachedGraphs, SyncDropsSourcesThatLeftTheList) {
    Sources s;
    CQuorvaneMonitoringDetachedGraphs g;
    g.Detach(s[0]);
    g.Detach(s[2]);
    g.OrderByType(s.list); // one stacked view of two temperatures
    std::vector<CQuorvaneMonitoringSource*> left = {s[1], s[2], s[3]};
    g.Sync(left);
    EXPECT_EQ("GPU2 temperature", s.Describe(g));
    g.Sync({});
    EXPECT_TRUE(g.IsEmpty()) << "an emptied view goes too";
}
