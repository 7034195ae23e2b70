// The sector code of the Pantech NFS system block: Reed-Solomon over
// GF(2^10) (x^10 + x^3 + 1) with the roots alpha^0 .. alpha^5, over 520
// message bytes stored with every 4-byte group reversed.
#pragma once

#include <cstdint>

// Builds the field and generator once (the tables live outside every scheme
// object); later calls do nothing.
void init_gf_table();

// out[0..519] = in[0..519] with every 4-byte group reversed; out[520..527] =
// the six 10-bit parity symbols behind four zero bits, first bit as bit 7.
void ecc_gen_ecc(const uint8_t* in, uint8_t* out);

// One sector: the tables, then the code.
void shm_gen_ecc520(const uint8_t* in, uint8_t* out);
