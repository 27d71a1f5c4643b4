// Sixteen-byte vectors for the block paths of the conversions, with one
// meaning on both targets (simd_target.h). Code that uses them lies between
// UVO_UNICODE_SIMD_BEGIN and UVO_UNICODE_SIMD_END.
//
// Masks are vectors whose lanes are all ones or all zeros. Byte lanes are
// numbered from the lowest address; "up" moves a lane to a higher one.
#ifndef UVOFYROFW_UTILS_UNICODE_SIMD_VECTOR_H
#define UVOFYROFW_UTILS_UNICODE_SIMD_VECTOR_H

#include "unicode/simd_target.h"

#include <cstdint>

#if defined(__x86_64__)
#include <tmmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

#if UVO_UNICODE_SIMD
UVO_UNICODE_SIMD_BEGIN
namespace ZETO {
namespace unicode {
namespace simd {

#if defined(__x86_64__)

using Vec = __m128i;

inline Vec Load(const void *p)
{
    return _mm_loadu_si128(static_cast<const __m128i *>(p));
}
inline void Store(void *p, Vec v)
{
    _mm_storeu_si128(static_cast<__m128i *>(p), v);
}
inline Vec Zero()
{
    return _mm_setzero_si128();
}
inline Vec Splat8(uint8_t b)
{
    return _mm_set1_epi8(static_cast<char>(b));
}
inline Vec Splat16(uint16_t u)
{
    return _mm_set1_epi16(static_cast<short>(u));
}
inline Vec And(Vec a, Vec b)
{
    return _mm_and_si128(a, b);
}
inline Vec Or(Vec a, Vec b)
{
    return _mm_or_si128(a, b);
}
inline Vec Xor(Vec a, Vec b)
{
    return _mm_xor_si128(a, b);
}
// Lanes of a where the mask is set, of b elsewhere.
inline Vec Select(Vec mask, Vec a, Vec b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline Vec Eq8(Vec a, Vec b)
{
    return _mm_cmpeq_epi8(a, b);
}
// Bytes of at least k, unsigned.
inline Vec AtLeast8(Vec v, uint8_t k)
{
    return _mm_cmpeq_epi8(_mm_max_epu8(v, Splat8(k)), v);
}
// Bytes 0x80-0xBF, the continuation bytes: as signed bytes exactly those
// below -64.
inline Vec IsContinuation(Vec v)
{
    return _mm_cmplt_epi8(v, Splat8(0xC0));
}
// Each byte shifted on its own.
template <int n> Vec ShlBytes(Vec v)
{
    return _mm_and_si128(_mm_slli_epi16(v, n), Splat8(static_cast<uint8_t>(0xFF << n)));
}
template <int n> Vec ShrBytes(Vec v)
{
    return _mm_and_si128(_mm_srli_epi16(v, n), Splat8(static_cast<uint8_t>(0xFF >> n)));
}
template <int n> Vec Shl16(Vec v)
{
    return _mm_slli_epi16(v, n);
}
template <int n> Vec Shr16(Vec v)
{
    return _mm_srli_epi16(v, n);
}
inline Vec Sub8(Vec a, Vec b)
{
    return _mm_sub_epi8(a, b);
}
inline Vec Add16(Vec a, Vec b)
{
    return _mm_add_epi16(a, b);
}
inline Vec Sub16(Vec a, Vec b)
{
    return _mm_sub_epi16(a, b);
}
inline Vec Eq16(Vec a, Vec b)
{
    return _mm_cmpeq_epi16(a, b);
}
// Every byte lane moved up by n lanes, zeros coming in at lane 0.
template <int n> Vec LanesUp(Vec v)
{
    return _mm_slli_si128(v, n);
}
// 16-bit lanes of the low (high) eight bytes of lo, each with the byte of
// hi at the same place as its high byte.
inline Vec ZipLow8(Vec lo, Vec hi)
{
    return _mm_unpacklo_epi8(lo, hi);
}
inline Vec ZipHigh8(Vec lo, Vec hi)
{
    return _mm_unpackhi_epi8(lo, hi);
}
// The same for 16-bit lanes into 32-bit ones.
inline Vec ZipLow16(Vec lo, Vec hi)
{
    return _mm_unpacklo_epi16(lo, hi);
}
inline Vec ZipHigh16(Vec lo, Vec hi)
{
    return _mm_unpackhi_epi16(lo, hi);
}
// The 16-bit lanes of a, then those of b, as bytes: a lane below 0x100 as
// itself, any other as a byte that is not 0 (lanes must be below 0x8000).
inline Vec Narrow(Vec a, Vec b)
{
    return _mm_packus_epi16(a, b);
}
// The 16-bit masks of a, then those of b, as byte masks.
inline Vec NarrowMasks(Vec a, Vec b)
{
    return _mm_packs_epi16(a, b);
}
// The sixteen bytes from byte n of lo on, then of hi.
template <int n> Vec Window(Vec lo, Vec hi)
{
    return _mm_alignr_epi8(hi, lo, n);
}
// The bytes of table chosen by the indices; an index with its top bit set
// gives 0.
inline Vec Shuffle(Vec table, Vec indices)
{
    return _mm_shuffle_epi8(table, indices);
}
// One bit a byte lane of a mask, lane 0 in bit 0.
inline uint32_t BitMask(Vec mask)
{
    return static_cast<uint32_t>(_mm_movemask_epi8(mask));
}
// One bit a 16-bit lane of a mask.
inline uint32_t BitMask16(Vec mask)
{
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(mask, mask))) & 0xFF;
}
inline bool Any(Vec mask)
{
    return _mm_movemask_epi8(mask) != 0;
}
// Whether any byte has its top bit set.
inline bool AnyTopBit(Vec v)
{
    return _mm_movemask_epi8(v) != 0;
}
// The sum of the sixteen bytes.
inline uint32_t SumBytes(Vec v)
{
    const __m128i halves = _mm_sad_epu8(v, _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_cvtsi128_si32(halves) + _mm_extract_epi16(halves, 4));
}

#else // aarch64

using Vec = uint8x16_t;

inline uint16x8_t U16(Vec v)
{
    return vreinterpretq_u16_u8(v);
}
inline Vec U8(uint16x8_t v)
{
    return vreinterpretq_u8_u16(v);
}
inline Vec Load(const void *p)
{
    return vld1q_u8(static_cast<const uint8_t *>(p));
}
inline void Store(void *p, Vec v)
{
    vst1q_u8(static_cast<uint8_t *>(p), v);
}
inline Vec Zero()
{
    return vdupq_n_u8(0);
}
inline Vec Splat8(uint8_t b)
{
    return vdupq_n_u8(b);
}
inline Vec Splat16(uint16_t u)
{
    return U8(vdupq_n_u16(u));
}
inline Vec And(Vec a, Vec b)
{
    return vandq_u8(a, b);
}
inline Vec Or(Vec a, Vec b)
{
    return vorrq_u8(a, b);
}
inline Vec Xor(Vec a, Vec b)
{
    return veorq_u8(a, b);
}
inline Vec Select(Vec mask, Vec a, Vec b)
{
    return vbslq_u8(mask, a, b);
}
inline Vec Eq8(Vec a, Vec b)
{
    return vceqq_u8(a, b);
}
inline Vec AtLeast8(Vec v, uint8_t k)
{
    return vcgeq_u8(v, vdupq_n_u8(k));
}
inline Vec IsContinuation(Vec v)
{
    return vceqq_u8(vandq_u8(v, vdupq_n_u8(0xC0)), vdupq_n_u8(0x80));
}
template <int n> Vec ShlBytes(Vec v)
{
    return vshlq_n_u8(v, n);
}
template <int n> Vec ShrBytes(Vec v)
{
    return vshrq_n_u8(v, n);
}
template <int n> Vec Shl16(Vec v)
{
    return U8(vshlq_n_u16(U16(v), n));
}
template <int n> Vec Shr16(Vec v)
{
    return U8(vshrq_n_u16(U16(v), n));
}
inline Vec Sub8(Vec a, Vec b)
{
    return vsubq_u8(a, b);
}
inline Vec Add16(Vec a, Vec b)
{
    return U8(vaddq_u16(U16(a), U16(b)));
}
inline Vec Sub16(Vec a, Vec b)
{
    return U8(vsubq_u16(U16(a), U16(b)));
}
inline Vec Eq16(Vec a, Vec b)
{
    return U8(vceqq_u16(U16(a), U16(b)));
}
template <int n> Vec LanesUp(Vec v)
{
    return vextq_u8(vdupq_n_u8(0), v, 16 - n);
}
inline Vec ZipLow8(Vec lo, Vec hi)
{
    return vzip1q_u8(lo, hi);
}
inline Vec ZipHigh8(Vec lo, Vec hi)
{
    return vzip2q_u8(lo, hi);
}
inline Vec ZipLow16(Vec lo, Vec hi)
{
    return U8(vzip1q_u16(U16(lo), U16(hi)));
}
inline Vec ZipHigh16(Vec lo, Vec hi)
{
    return U8(vzip2q_u16(U16(lo), U16(hi)));
}
inline Vec Narrow(Vec a, Vec b)
{
    return vcombine_u8(vqmovn_u16(U16(a)), vqmovn_u16(U16(b)));
}
inline Vec NarrowMasks(Vec a, Vec b)
{
    return vcombine_u8(vmovn_u16(U16(a)), vmovn_u16(U16(b)));
}
template <int n> Vec Window(Vec lo, Vec hi)
{
    return vextq_u8(lo, hi, n);
}
inline Vec Shuffle(Vec table, Vec indices)
{
    return vqtbl1q_u8(table, indices);
}
inline uint32_t BitMask(Vec mask)
{
    static const uint8_t kWeights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const Vec bits = vandq_u8(mask, vld1q_u8(kWeights));
    return static_cast<uint32_t>(vaddv_u8(vget_low_u8(bits))) |
           (static_cast<uint32_t>(vaddv_u8(vget_high_u8(bits))) << 8);
}
inline uint32_t BitMask16(Vec mask)
{
    static const uint8_t kWeights[8] = {1, 2, 4, 8, 16, 32, 64, 128};
    return vaddv_u8(vand_u8(vmovn_u16(U16(mask)), vld1_u8(kWeights)));
}
inline bool Any(Vec mask)
{
    return vmaxvq_u8(mask) != 0;
}
inline bool AnyTopBit(Vec v)
{
    return vmaxvq_u8(v) >= 0x80;
}
inline uint32_t SumBytes(Vec v)
{
    return vaddlvq_u8(v);
}

#endif

} // namespace simd
} // namespace unicode
} // namespace ZETO
UVO_UNICODE_SIMD_END
#endif

#endif
