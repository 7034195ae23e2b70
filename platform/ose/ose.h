// The operating-system calls the module uses: processes, signals, clock,
// delay and the debug print.
#pragma once

#include <cstdint>

using PROCESS = uint32_t;
using SIGSELECT = uint32_t;
using OSBUFSIZE = uint32_t;
using OSTIME = uint32_t;
struct SIGNAL;  // opaque

// size 4 up to the largest signal size class; bytes 0-3 hold signo
// big-endian, the rest is zero. The caller owns the buffer.
SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo);
// Ownership passes to the end of `to`'s queue; *sig becomes null.
void send(SIGNAL** sig, PROCESS to);
// The first queued buffer whose number is selected; the others keep their
// places. sel[0] = n, sel[1..n]; {0} = any.
SIGNAL* receive(const SIGSELECT* sel);
PROCESS sender(SIGNAL** sig);
OSBUFSIZE sigsize(SIGNAL** sig);  // the size given to alloc
void free_buf(SIGNAL** sig);      // owner only; *sig becomes null
uint8_t* sig_bytes(SIGNAL* sig);  // every word in it is big-endian
PROCESS current_process();
void stop(PROCESS pid);
void delay(OSTIME ms);  // advances the virtual clock; never sleeps
uint32_t clock_us();  // virtual microseconds, wraps at 2^32
void dbgprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void dbgwrite(const char* text);
// Pointers travel in signals as 32-bit handles: 0 <-> null, an unknown word
// gives null. Register exactly the type the receiver casts back to.
uint32_t ptr_to_word(const void* p);
void* word_to_ptr(uint32_t w);
