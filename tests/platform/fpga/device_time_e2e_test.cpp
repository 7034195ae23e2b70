// The virtual device time of a whole job on each FPGA kind, pinned to the
// microsecond: the simulator's timing is its contract, so work on its speed
// must leave every figure as it is. The whole device runs on the native and
// sanitizer builds; under emulation the first sixteen blocks stand in.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ose/shell.h"
#include "tests/support/JobRig.h"

namespace {

struct Pinned {
    const char* name;
    const char* fpga;
    bool stream;
    uint32_t blocks;
    // initialize, powerup, idcheck, erase, blankcheck, program, verify, powerdown
    std::vector<uint64_t> op_us;
    uint64_t clock_ns;  // the virtual clock after power-down
};

const Pinned kJobs[] = {
    {"StandardFirst16", "standard", false, 16, {1, 83741, 16, 72766, 252035, 429524, 468408, 72426}, 1378922100},
    {"AcceleratedFirst16", "accelerated", false, 16, {907458, 83745, 16, 72766, 165068, 342991, 163766, 72427}, 1808245600},
    {"StreamingFirst16", "streaming", true, 16, {1019829, 83745, 16, 72766, 165170, 347268, 167849, 72427}, 1929076600},
#if !NANDPROG_CROSS
    {"StandardWholeDevice", "standard", false, 1024,
     {1, 83741, 16, 2069811, 15813431, 26952730, 29392676, 72426}, 74384835500},
    {"AcceleratedWholeDevice", "accelerated", false, 1024,
     {907458, 83745, 16, 2069811, 10351743, 21522792, 10276405, 72427}, 45284403600},
    {"StreamingWholeDevice", "streaming", true, 1024,
     {1019829, 83745, 16, 2069811, 10358169, 21861984, 10616287, 72427}, 46082274600},
#endif
};

void PrintTo(const Pinned& p, std::ostream* os) { *os << p.name; }

class DeviceTime : public ::testing::TestWithParam<Pinned> {};

TEST_P(DeviceTime, EveryOperationAsPinned) {
    const Pinned& p = GetParam();
    jobrig::Job job;
    job.fpga_kind = p.fpga;
    job.blocks = {{0, p.blocks - 1}};
    job.pattern_blocks = p.blocks;
    job.configure = [&](host::HostConfig& cfg) { cfg.stream = p.stream; };
    EXPECT_EQ(jobrig::RunJob(job, [&](const jobrig::JobRun& run, jobrig::Checks& c) {
        std::vector<uint64_t> got;
        for (const host::OperationRecord& o : run.report.operations) got.push_back(o.device_time_us);
        c.eq(got.size(), p.op_us.size(), "operations");
        for (size_t i = 0; i < got.size() && i < p.op_us.size(); ++i) {
            c.eq(got[i], p.op_us[i], run.report.operations[i].name + " device time (us)");
        }
        c.eq(ose::vclock_now(), p.clock_ns, "virtual clock (ns)");
    }), "");
}

INSTANTIATE_TEST_SUITE_P(Jobs, DeviceTime, ::testing::ValuesIn(kJobs),
                         [](const ::testing::TestParamInfo<Pinned>& i) { return std::string(i.param.name); });

}  // namespace
