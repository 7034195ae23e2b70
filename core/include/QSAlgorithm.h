// Root of every algorithm object: the host interface, the device tables and
// the type words the host and the destruction go by.
#pragma once

#include <cstdint>

#include "core/include/FlashProgAPI.h"

class QSAlgorithm {
public:
    QSAlgorithm(DEVPARMS* parms, DEVPINS* pins);
    QSAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E type, PROG_API_TYPE_E api);

    virtual void ProgApiPtrSet(ProgAPI* p);
    virtual void Initialize();
    virtual DEVPARMS* GetDevParms() { return m_parms_p; }
    virtual DEVPINS* GetDevPins() { return m_pins_p; }
    virtual uint32_t AlgoTypeGet() { return m_algo_type; }
    virtual uint32_t APITypeGet() { return m_api_type; }
    virtual void PowerUp();
    virtual void PowerDown();

    // Destroys any algorithm object by its type code.
    static void AlgorithmDestruct(QSAlgorithm* a);

    // The whole type word, bit 31 included.
    uint32_t AlgoTypeWord() const { return m_algo_type; }

protected:
    ~QSAlgorithm() = default;

    ProgAPI* m_api_p;
    DEVPARMS* m_parms_p;
    DEVPINS* m_pins_p;
    uint32_t m_algo_type;
    uint32_t m_api_type;
    uint32_t m_host_values[8];
};
