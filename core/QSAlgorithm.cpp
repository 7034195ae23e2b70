// The algorithm class chain: construction, host registration, the supplies
// and destruction by type code.
#include "core/include/QSAlgorithm.h"

#include "core/LM_Phapi.h"
#include "core/include/FlashAlg64.h"
#include "platform/ose/ose.h"

QSAlgorithm::QSAlgorithm(DEVPARMS* parms, DEVPINS* pins)
    : QSAlgorithm(parms, pins, AlgorithmTypes::ALGO_TYPE_QSALGORITHM, PROG_API_PLAIN) {}

QSAlgorithm::QSAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E type,
                         PROG_API_TYPE_E api)
    : m_api_p(nullptr), m_parms_p(parms), m_pins_p(pins), m_algo_type(type), m_api_type(api),
      m_host_values{} {
    dbgprintf("QSAlgorithm Constructed\n");
}

void QSAlgorithm::ProgApiPtrSet(ProgAPI* p) {
    m_api_p = p;
    if (APITypeGet() == PROG_API_FLASH) theLM_Phapi.LMRegisterAPI(static_cast<FlashProgAPI*>(p));
}

void QSAlgorithm::Initialize() {
    if (!m_api_p) return;
    const uint32_t base = m_api_p->BaseAddrGet();
    const uint32_t gang = m_api_p->GangSktBaseAddrGet().value();
    for (int i = 0; i < 6; i += 2) {
        m_host_values[i] = base;
        m_host_values[i + 1] = gang;
    }
    m_host_values[6] = m_api_p->CompareDataRegAddrGet().value();
    m_host_values[7] = m_api_p->CompareMaskRegAddrGet().value();
    dbgprintf("QSAlgorithm Initialized\n");
}

void QSAlgorithm::PowerUp() {
    if (!m_api_p || !m_parms_p) return;
    m_api_p->Supply1LevelSet(m_parms_p->supply1Level, true);
    m_api_p->Supply2LevelSet(m_parms_p->supply2Level, true);
    m_api_p->Supply3LevelSet(m_parms_p->supply3Level, true);
}

void QSAlgorithm::PowerDown() {
    if (!m_api_p) return;
    m_api_p->Supply1LevelSet(0, true);
    m_api_p->Supply2LevelSet(0, true);
    m_api_p->Supply3LevelSet(0, true);
}

void QSAlgorithm::AlgorithmDestruct(QSAlgorithm* a) {
    if (!a) return;
    switch (a->AlgoTypeGet()) {
        case 3:
        case 4:
            delete static_cast<FlashAlg*>(a);
            break;
        // A type-6 object the factory placed in the module buffer goes back to
        // it like the others: freeing it would lose the element.
        case 5:
        case 6:
        case 8:
        case 9: {
            FlashAlg64* whole = FlashAlg64::FromQSAlgorithm(a);
            AlgImagePaging* paging = whole;
            if (whole->AlgoTypeWord() & AlgorithmTypes::ALGO_TYPE_IN_MODULE_BUFFER) {
                dbgprintf("QSAlg Destruct: manual delete from LM_Phapi buffer\n");
                paging->~AlgImagePaging();
                LM_Phapi::AlignedBufFree(whole);
            } else {
                delete paging;
            }
            break;
        }
        default:
            break;
    }
}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects)
    : FlashAlg(parms, pins, sects, AlgorithmTypes::ALGO_TYPE_FLASHALG, PROG_API_FLASH) {}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, AlgorithmTypes::ALGO_TYPE_E type,
                   PROG_API_TYPE_E api)
    : QSAlgorithm(parms, pins, type, api), m_flash_api_p(nullptr), m_sects_p(sects) {}

void FlashAlg::ProgApiPtrSet(ProgAPI* p) {
    // Keep the host before registering: registration may raise.
    m_flash_api_p = static_cast<FlashProgAPI*>(p);
    QSAlgorithm::ProgApiPtrSet(p);
}

void FlashAlgUnsupported(FlashProgAPI* api, const char* file, uint16_t line) {
    if (api) api->ExceptionThrow(33, line, file, nullptr);
    ExcErrorMsg(33, line, file, nullptr);
}
