/*
 * Keeps the block maps current and applies them to translation and page data. Once the base
 * accepts the bad block lists, Remap rebuilds the maps, and a stop latched meanwhile becomes the
 * result.
 */
#include "bbm/schemes/partition/MbbsPartitionScheme.h"

void MbbsPartitionScheme::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    m_maps.Translate(logical, physical);
}

uint32_t MbbsPartitionScheme::NumBlocksProgGet() { return m_dev_blocks; }

void MbbsPartitionScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                      uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    bbm::LeaveOutUnmapped(m_maps, block, mode, pointer);
}

int MbbsPartitionScheme::BadBlocksReadNotify() {
    int result = BBMgr_Qualcomm::BadBlocksReadNotify();
    if (result == 0) {
        Remap();
        // Every socket is mapped and reported before a stop counts.
        result = m_stop.result;
    }
    // Cleared on the failing path too, so a stop cannot carry over into the next notification.
    m_stop.result = 0;
    return result;
}

int MbbsPartitionScheme::BBMDisturbBlankCheck() { return 1; }

// Needed before Remap: flags without a buffer report every block as bad.
void MbbsPartitionScheme::EnsureMaps(const char* file) {
    m_maps.Ensure(*this, file);
    m_flags.Ensure(*this, file);
}
