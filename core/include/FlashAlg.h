// The flash operations of an algorithm, with defaults that refuse: a concrete
// algorithm overrides what it supports.
#pragma once

#include <cstdint>

#include "core/include/QSAlgorithm.h"

// Raises "not supported" through the host, naming the file of the defaults.
[[noreturn]] void FlashAlgUnsupported(FlashProgAPI* api, const char* file, uint16_t line);

#define FLASHALG_UNSUPPORTED() FlashAlgUnsupported(m_flash_api_p, "include/FlashAlg", __LINE__)

class FlashAlg : public QSAlgorithm {
public:
    FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects);
    FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, AlgorithmTypes::ALGO_TYPE_E type,
             PROG_API_TYPE_E api);

    void ProgApiPtrSet(ProgAPI* p) override;

    virtual int IDCheck() { FLASHALG_UNSUPPORTED(); }
    virtual int BlankCheck() { FLASHALG_UNSUPPORTED(); }
    virtual int Erase() { FLASHALG_UNSUPPORTED(); }
    virtual int Program() { FLASHALG_UNSUPPORTED(); }
    virtual int Protect() { FLASHALG_UNSUPPORTED(); }
    virtual int Verify() { FLASHALG_UNSUPPORTED(); }
    virtual DEVSECTORS* GetDevSectors() { return m_sects_p; }
    virtual uint32_t GetNumSectors() { return m_parms_p ? m_parms_p->numSectors : 0; }
    virtual int Read() { FLASHALG_UNSUPPORTED(); }
    virtual int Function1(void*, int) { FLASHALG_UNSUPPORTED(); }
    virtual int Function2(void*, int) { FLASHALG_UNSUPPORTED(); }
    virtual int Function3(void*, int) { FLASHALG_UNSUPPORTED(); }
    virtual int Op1(void*, int) { FLASHALG_UNSUPPORTED(); }
    virtual int Op2(void*, int) { FLASHALG_UNSUPPORTED(); }
    virtual int Op3(void*, int) { FLASHALG_UNSUPPORTED(); }
    virtual int EraseBlock(int) { FLASHALG_UNSUPPORTED(); }
    virtual int ProgramBlock(int) { FLASHALG_UNSUPPORTED(); }
    virtual int ProtectBlock(int) { FLASHALG_UNSUPPORTED(); }
    virtual ~FlashAlg() = default;

    FlashProgAPI* HostGet() const { return m_flash_api_p; }

protected:
    FlashProgAPI* m_flash_api_p;
    DEVSECTORS* m_sects_p;
};
