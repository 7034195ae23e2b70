// Runs one job against the module: checks the request, builds the platform
// and the host, performs the handshake, the operations and the destruction,
// then the after-job checks and the report. One job per module life.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/board/busmap.h"
#include "platform/ose/ose.h"
#include "platform/host/HostConfig.h"
#include "platform/host/ImageStore.h"
#include "platform/host/JobReport.h"
#include "platform/host/PlatformHooks.h"
#include "platform/host/ReplacementHost.h"

class QSAlgorithm;

namespace host {

// The operations a job may list.
const std::vector<std::string>& known_ops();
// Checks the order rules of an operation list; false with a message naming the
// offending operation.
bool check_op_list(const std::vector<std::string>& ops, std::string* error);

// Presents the windows of a program, verify or read operation over the
// group-1 selection, one call each, in ascending order; the first nonzero
// result ends the operation. Program is called once with an empty window
// when nothing is selected; verify and read are then not called.
int32_t present_windows(ReplacementHost& h, const HostConfig& cfg, const std::string& op,
                        const std::function<int32_t(ImagePageInfo&)>& call);

class JobRunner {
public:
    explicit JobRunner(HostConfig cfg, PlatformFactory* factory = nullptr);
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Scheme name for the report by scheme id (the module's registry).
    void set_scheme_namer(std::function<std::string(uint32_t)> f) { scheme_namer_ = std::move(f); }
    // Called after each operation (tests look at the host in between).
    void set_after_operation(std::function<void(const OperationRecord&, ReplacementHost&)> f) {
        after_op_ = std::move(f);
    }

    JobReport run();

    // The job's host; null before run() built it. Kept after the run.
    ReplacementHost* host() { return host_.get(); }

private:
    struct Algorithm;
    void fail_usage(JobReport& r, const std::string& msg);
    bool build_platform(JobReport& r);
    QSAlgorithm* handshake(JobReport& r, PROCESS lm);
    void run_operations(JobReport& r, QSAlgorithm* qs);
    OperationRecord run_one(const std::string& op, Algorithm& alg, JobReport& r);
    int32_t run_windows(const std::string& op, Algorithm& alg);
    void destroy(JobReport& r, PROCESS lm);
    void after_checks(JobReport& r);
    void check_host_usage(JobReport& r);

    HostConfig cfg_;
    PlatformFactory* factory_;
    std::unique_ptr<ReplacementHost> host_;
    std::unique_ptr<PlatformModel> model_;
    std::unique_ptr<bus::MemRegion> socket_page_;
    std::unique_ptr<bus::MemRegion> nand_regs_;
    std::function<std::string(uint32_t)> scheme_namer_;
    std::function<void(const OperationRecord&, ReplacementHost&)> after_op_;
    uint64_t start_ns_ = 0;
    bool initialize_passed_ = false;
    bool host_side_failure_ = false;
    bool stopped_by_usage_ = false;
    bool operator_aborted_ = false;
    bool operations_skipped_ = false;
    bool ran_to_end_ = false;   // every listed operation ran and passed
    std::string stop_reason_;   // the operation that ended the job early, and why
};

}  // namespace host
