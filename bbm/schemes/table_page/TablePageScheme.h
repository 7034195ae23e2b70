// What the table-page schemes share: a skip scheme's services (Base: the
// plain skip scheme itself, or BBSkipBase for those that never were one), and
// the image's pages except the ones a scheme composes itself (its tables).
#pragma once

#include "bbm/BBMgr_Skip.h"

namespace bbm {

template <class Base>
class TablePageScheme : public Base {
public:
    using Base::Base;

    void PageDataGet(uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override {
        if (OwnPage(block, page, mode, pointer)) return;
        BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    }

protected:
    // True when (block, page) is one of the scheme's own pages; mode and
    // pointer then name it. Every other page is the image's.
    virtual bool OwnPage(uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                         uint8_t* pointer[MAX_SOCKET_NUM]) = 0;
};

}  // namespace bbm
