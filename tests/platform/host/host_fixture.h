// A replacement host built from a config and settings text, with plain
// registers at the socket-control page so the active-DUT bits can be read.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/board/busmap.h"
#include "platform/host/HostResources.h"
#include "platform/host/ReplacementHost.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus::the_map().map(bus::BusAddr(host::kSocketCtrlBase), host::kSocketCtrlBytes, socket_page_);
    }
    void TearDown() override {
        host_.reset();
        bus::the_map().unmap_region(socket_page_);
    }

    host::ReplacementHost& make(const std::string& settings_text = "") {
        host::Settings s;
        if (!settings_text.empty()) s.load_text(settings_text, "job.set");
        host_.reset(new host::ReplacementHost(cfg_, std::move(s)));
        host_->start_job();
        return *host_;
    }
    uint16_t reg6() const { return static_cast<uint16_t>(bus::peek(bus::BusAddr(host::kReg6Addr), 2)); }
    uint16_t reg5() const { return static_cast<uint16_t>(bus::peek(bus::BusAddr(host::kReg5Addr), 2)); }

    host::HostConfig cfg_;
    bus::MemRegion socket_page_{host::kSocketCtrlBytes};
    std::unique_ptr<host::ReplacementHost> host_;
};
