// The image-window data operations and the 64-bit tables, joined with the
// flash operations into the interface chain the NAND algorithm derives from.
#pragma once

#include <cstdint>

#include "core/include/FlashAlg.h"

#define FLASHALG64_UNSUPPORTED() FlashAlgUnsupported(FlashAlg64HostGet(), "include/FlashAlg64", __LINE__)

class AlgImagePaging {
public:
    virtual ~AlgImagePaging() = default;
    virtual int Program(ImagePageInfo& info) = 0;
    virtual int Verify(ImagePageInfo& info) = 0;
    virtual int VerifySecProt() = 0;
    virtual int Read(ImagePageInfo& info) = 0;
    // Clears *out when given; answers true only for the basic query.
    virtual bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) {
        if (out) *out = nullptr;
        return query == AlgorithmTypes::ALG_SUPPORT_BASIC;
    }

protected:
    uint32_t m_paging_word = 0;  // never set or read by this module
};

class Alg64 {
public:
    Alg64(DEVSECTORGROUPS* groups = nullptr, DEVPARMS_64* parms64 = nullptr)
        : m_groups_p(groups), m_parms64_p(parms64) {}
    virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_groups_p; }
    virtual DEVPARMS_64* GetDevParms64() { return m_parms64_p; }
    virtual ~Alg64() = default;

protected:
    DEVSECTORGROUPS* m_groups_p;
    DEVPARMS_64* m_parms64_p;
};

class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
public:
    FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, AlgorithmTypes::ALGO_TYPE_E type,
               PROG_API_TYPE_E api)
        : FlashAlg(parms, pins, sects, type, api) {}
    FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, DEVSECTORGROUPS* groups, DEVPARMS_64* parms64,
               AlgorithmTypes::ALGO_TYPE_E type, PROG_API_TYPE_E api)
        : FlashAlg(parms, pins, sects, type, api), Alg64(groups, parms64) {}

    using AlgImagePaging::Program;
    using AlgImagePaging::Read;
    using AlgImagePaging::Verify;
    using FlashAlg::Program;
    using FlashAlg::Read;
    using FlashAlg::Verify;

    int Program(ImagePageInfo&) override { FLASHALG64_UNSUPPORTED(); }
    int Verify(ImagePageInfo&) override { FLASHALG64_UNSUPPORTED(); }
    int VerifySecProt() override { FLASHALG64_UNSUPPORTED(); }
    int Read(ImagePageInfo&) override { FLASHALG64_UNSUPPORTED(); }
    virtual int ReadSecProt() { FLASHALG64_UNSUPPORTED(); }

    int IDCheck() override { FLASHALG64_UNSUPPORTED(); }
    int BlankCheck() override { FLASHALG64_UNSUPPORTED(); }
    int Erase() override { FLASHALG64_UNSUPPORTED(); }
    int Program() override { FLASHALG64_UNSUPPORTED(); }
    int Protect() override { FLASHALG64_UNSUPPORTED(); }
    int Verify() override { FLASHALG64_UNSUPPORTED(); }
    int Read() override { FLASHALG64_UNSUPPORTED(); }
    int Function1(void*, int) override { FLASHALG64_UNSUPPORTED(); }
    int Function2(void*, int) override { FLASHALG64_UNSUPPORTED(); }
    int Function3(void*, int) override { FLASHALG64_UNSUPPORTED(); }
    int Op1(void*, int) override { FLASHALG64_UNSUPPORTED(); }
    int Op2(void*, int) override { FLASHALG64_UNSUPPORTED(); }
    int Op3(void*, int) override { FLASHALG64_UNSUPPORTED(); }
    int EraseBlock(int) override { FLASHALG64_UNSUPPORTED(); }
    int ProgramBlock(int) override { FLASHALG64_UNSUPPORTED(); }
    int ProtectBlock(int) override { FLASHALG64_UNSUPPORTED(); }

    ~FlashAlg64() override = default;

    // The whole object of which a is the QSAlgorithm base.
    static FlashAlg64* FromQSAlgorithm(QSAlgorithm* a) {
        return static_cast<FlashAlg64*>(static_cast<FlashAlg*>(a));
    }

private:
    FlashProgAPI* FlashAlg64HostGet() const { return m_flash_api_p; }
};
