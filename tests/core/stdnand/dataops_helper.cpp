/*
 * Prepares data-operation jobs and works out what the devices should hold afterwards. A test
 * typically builds an image, attaches it to a job with UseImage, and after the run maps each
 * logical block with KthGood and compares it with CompareBlock. That expected mapping comes from
 * the test's own bad-block list, not from the algorithm, so an error there cannot hide itself. The
 * functions keep no state between calls.
 */
#include "tests/core/stdnand/dataops_helper.h"

#include <cstring>

#include "bbm/BBSchemeRegistration.h"
#include "tests/support/BBMgr_TestScript.h"

namespace dataops {

namespace {

class PreProgScheme : public bbmtest::BBMgr_TestScript {
public:
    using BBMgr_TestScript::BBMgr_TestScript;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return new (ALIGNED_BUF) PreProgScheme(BB_SCHEME_ARGS(params), 0);
    }
    uint32_t GetPreProgBlock(uint32_t index, uint32_t* aux) override {
        // The base call fills aux[0] alone as far as this scheme relies on it; the loop copies it
        // to the other three sockets. aux may be null, and the index result passes through
        // unchanged.
        const uint32_t j = BBMgr_TestScript::GetPreProgBlock(index, aux);
        if (aux)
            for (int i = 1; i < 4; ++i) aux[i] = aux[0];
        return j;
    }
};

}  // namespace

std::vector<uint8_t> MakeImage(uint32_t blocks, uint32_t seed) {
    std::vector<uint8_t> img(static_cast<size_t>(blocks) * kBlockBytes);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t k = 0; k < img.size(); ++k) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat quickly; bit 0 just
        // alternates. The same seed gives the same image.
        img[k] = static_cast<uint8_t>(x >> 16);
    }
    for (uint32_t b = 0; b < blocks; ++b)
        for (uint32_t p = 0; p < 2; ++p) img[static_cast<size_t>(b) * kBlockBytes + p * kPageBytes + 2048] = 0xFF;
    return img;
}

const uint8_t* ImagePage(const std::vector<uint8_t>& image, uint32_t b, uint32_t p) {
    return image.data() + static_cast<size_t>(b) * kBlockBytes + p * kPageBytes;
}

// Covers the spare bytes too, so a value other than 0xFF on page 0 or 1 also overwrites the mark
// byte at 2048.
void SetImagePage(std::vector<uint8_t>& image, uint32_t b, uint32_t p, uint8_t value) {
    std::memset(image.data() + static_cast<size_t>(b) * kBlockBytes + p * kPageBytes, value, kPageBytes);
}

// With bad = {2, 5}, k = 2 gives 3 and k = 4 gives 6. Order and duplicates in the list do not
// matter; kNone means fewer than k + 1 good blocks.
uint32_t KthGood(const std::vector<uint32_t>& bad, uint32_t k) {
    uint32_t seen = 0;
    for (uint32_t b = 0; b < kDevBlocks; ++b) {
        bool isBad = false;
        for (uint32_t x : bad) isBad = isBad || x == b;
        if (isBad) continue;
        if (seen++ == k) return b;
    }
    return kNone;
}

std::string CompareBlock(const nand::Device& d, uint32_t phys, const std::vector<uint8_t>& image, uint32_t logical) {
    std::vector<uint8_t> page(kPageBytes);
    for (uint32_t p = 0; p < kPages; ++p) {
        d.read_page(phys, p, page.data());
        const uint8_t* want = ImagePage(image, logical, p);
        for (uint32_t k = 0; k < kPageBytes; ++k) {
            if (page[k] != want[k])
                return "DUT " + std::to_string(d.dut()) + " block " + std::to_string(phys) + " (logical " +
                       std::to_string(logical) + ") page " + std::to_string(p) + " byte " + std::to_string(k) +
                       ": " + std::to_string(page[k]) + " != " + std::to_string(want[k]);
        }
    }
    return "";
}

bool PageErased(const nand::Device& d, uint32_t block, uint32_t page) {
    std::vector<uint8_t> buf(kPageBytes);
    d.read_page(block, page, buf.data());
    for (uint8_t v : buf)
        if (v != 0xFF) return false;
    return true;
}

bool BlockErased(const nand::Device& d, uint32_t block) {
    for (uint32_t p = 0; p < kPages; ++p)
        if (!PageErased(d, block, p)) return false;
    return true;
}

// Replaces the DUT's list instead of adding to it; the rest of the profile is kept.
void SetFactoryBad(nand::NandArray& d, int dut, const std::vector<uint32_t>& blocks) {
    nand::Profile p = d.dut(dut).profile();
    p.factory_bad = blocks;
    d.configure(dut, p);
}

void AddFault(nand::NandArray& d, int dut, nand::FaultSpec::Kind kind, uint32_t a, uint32_t b, uint32_t c,
              uint32_t dd, int32_t page) {
    nand::FaultSpec f;
    f.kind = kind;
    f.a = a;
    f.b = b;
    f.c = c;
    f.d = dd;
    f.page = page;
    d.dut(dut).add_fault(f);
}

stdnandtest::Job DataJob(const std::string& fpga, uint32_t blocks, std::vector<std::string> settings) {
    stdnandtest::Job j;
    j.ops = {"initialize", "powerup", "erase", "program", "verify", "powerdown"};
    j.fpga_kind = fpga;
    host::fpga_preset(fpga, &j.fpga_version, &j.fpga_revision);
    j.settings = std::move(settings);
    j.configure = [blocks](host::HostConfig& cfg) {
        cfg.blocks = std::vector<host::BlockRange>{{0, blocks - 1}};
        // Erases six blocks past the data: for 10 blocks, data goes to 0 to 9 and the erase covers
        // 0 to 15.
        cfg.erase_blocks = std::vector<host::BlockRange>{{0, blocks + 5}};
    };
    return j;
}

void UseImage(stdnandtest::Job& j, const std::vector<uint8_t>& image, uint32_t windowBlocks) {
    // Copied first, since a lambda that called j.configure would call itself. The image is
    // captured by value, so the caller's may go away.
    auto before = j.configure;
    j.configure = [before, image, windowBlocks](host::HostConfig& cfg) {
        if (before) before(cfg);
        cfg.image_bytes = image;
        cfg.window_blocks = windowBlocks;
    };
}

}  // namespace dataops

// The class sits in an unnamed namespace, so this registration has to stay in the same source
// file.
BB_REGISTER_SCHEME_KEYED(bbmtest::kTestSchemeKey + 2, dataops::kPreProgSchemeId, "Pre-program Test Scheme",
                         "..\\dataops_helper", &dataops::PreProgScheme::Construct)
