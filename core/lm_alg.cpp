// The module process body: build the algorithm, hand it to the host over
// signal 3, destroy it on signal 4.
#include "core/lm_alg.h"

#include <new>

#include "core/DeviceFactory.h"
#include "core/include/ByteOrder.h"
#include "core/include/QSAlgorithm.h"
#include "platform/ose/ose.h"

namespace {

constexpr SIGSELECT PROGAPI_PTR_SIG = 3;
constexpr SIGSELECT ALG_DESTRUCT_SIG = 4;

void print_caught(const FlashProgError& e) {
    if (e.has_text)
        dbgprintf("Error at %s line %d: %s\n", e.file.c_str(), e.line, e.text.c_str());
    else
        dbgprintf("Error at %s line %d\n", e.file.c_str(), e.line);
}

QSAlgorithm* create_guarded() {
    try {
        return AlgoCreate();
    } catch (const FlashProgError& e) {
        print_caught(e);
    } catch (const std::bad_alloc&) {
        dbgprintf("LmAlgInit():  out of memory while creating the algorithm\n");
    }
    return nullptr;
}

// Waits for a valid signal 3, registers the host and answers with the object.
void handshake(QSAlgorithm* alg) {
    static const SIGSELECT kSel3[] = {1, PROGAPI_PTR_SIG};
    for (;;) {
        SIGNAL* sig = receive(kSel3);
        ProgAPI* api = nullptr;
        if (sigsize(&sig) >= 8) api = static_cast<ProgAPI*>(word_to_ptr(load_be32(sig_bytes(sig) + 4)));
        if (!api) {
            dbgprintf("LmAlgInit():  Invalid ptr to ProgAPI\n");
            free_buf(&sig);
            continue;
        }
        dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
        try {
            alg->ProgApiPtrSet(api);
        } catch (const FlashProgError& e) {
            // Nothing in this process can end a host operation: report and go on.
            print_caught(e);
        }
        SIGNAL* answer = alloc(8, PROGAPI_PTR_SIG);
        store_be32(sig_bytes(answer) + 4, ptr_to_word(alg));
        send(&answer, sender(&sig));
        dbgprintf("LmAlgInit():  Sent ptr to QSAlgorithm.\n");
        free_buf(&sig);
        return;
    }
}

}  // namespace

void LmAlgInit() {
    QSAlgorithm* alg = create_guarded();
    if (alg)
        handshake(alg);
    else
        dbgprintf("LmAlgInit():  Unable to create algorithm.\n");

    static const SIGSELECT kAny[] = {0};
    for (;;) {
        SIGNAL* sig = receive(kAny);
        if (load_be32(sig_bytes(sig)) == ALG_DESTRUCT_SIG) {
            if (alg) {
                try {
                    QSAlgorithm::AlgorithmDestruct(alg);
                } catch (const FlashProgError& e) {
                    print_caught(e);
                }
                alg = nullptr;
            }
            SIGNAL* answer = alloc(4, ALG_DESTRUCT_SIG);
            send(&answer, sender(&sig));
        } else {
            dbgprintf("LmAlgInit(): Received unknown signal\n");
        }
        free_buf(&sig);
    }
}
