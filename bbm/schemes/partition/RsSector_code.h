// Reed-Solomon code of one 528-byte sector of the i.MX NAND controller: eight
// 9-bit parity symbols over GF(2^9) (x^9 + x^4 + 1, roots alpha^1..alpha^8)
// of the complemented bytes 0..518, packed into nine complemented bytes.
#pragma once

#include <cstdint>

// The eight parity symbols before packing, r[0] = coefficient of x^7.
void Rs9SectorSymbols(const uint8_t* sector, uint16_t r[8]);
// The nine parity bytes of the sector, as stored at sector bytes 519..527.
void Rs9SectorParity(const uint8_t* sector, uint8_t out[9]);

// Parity of the sector into spare[7..15] (spare = the sector's 16 spare
// bytes, sector + 512); spare[0..6] untouched. Returns 0.
int calc_ecc(const uint8_t* sector, uint8_t* spare);
// Packs 2n symbols (symbols[0] = the highest coefficient) into out[519..];
// a nonzero flag stores nothing.
void calc_spare(char flag, int n, const uint32_t* symbols, uint8_t* out);
void calc_spare(int n, const uint32_t* symbols, uint8_t* out);
// Parity of the sector at page + offset into parity[0..8]; the form the
// i.MX table schemes call.
void ComputeNFC_ECC(const uint8_t* page, uint8_t* parity, int offset);
