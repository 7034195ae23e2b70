// The operating-system calls the module uses: processes, signals, clock,
// delay and the debug print.
#pragma once

#include <cstdint>

using PROCESS = uint32_t;
using SIGSELECT = uint32_t;
using OSBUFSIZE = uint32_t;
using OSTIME = uint32_t;
struct SIGNAL;  // opaque

SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo);
void send(SIGNAL** sig, PROCESS to);
SIGNAL* receive(const SIGSELECT* sel);  // sel[0] = n, sel[1..n]; {0} = any
PROCESS sender(SIGNAL** sig);
OSBUFSIZE sigsize(SIGNAL** sig);
void free_buf(SIGNAL** sig);
uint8_t* sig_bytes(SIGNAL* sig);
PROCESS current_process();
void stop(PROCESS pid);
void delay(OSTIME ms);
uint32_t clock_us();  // virtual microseconds, wraps at 2^32
void dbgprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void dbgwrite(const char* text);
uint32_t ptr_to_word(const void* p);  // 0 <-> null
void* word_to_ptr(uint32_t w);
