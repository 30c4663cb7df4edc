#pragma once
// SipHash with C compression and D finalisation rounds; the asset table's
// perfect hash uses SipHash-1-3 in its 128-bit form. Header-only so the
// build-time generator hashes exactly as the program looks up.

#include <cstdint>
#include <string_view>

namespace quillon::context {

struct Hash128 {
  std::uint64_t h1;  // first 64 bits of the output
  std::uint64_t h2;  // second 64 bits

  bool operator==(const Hash128&) const = default;
};

namespace sip_detail {

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
  std::uint64_t v0, v1, v2, v3;

  constexpr void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
};

// Feeds the message in 8-byte little-endian words, with the length byte last.
template <int C, typename Bytes>
constexpr void absorb(State& s, const Bytes& byte_at, std::uint64_t length) {
  std::uint64_t word = 0;
  int filled = 0;
  for (std::uint64_t i = 0; i < length; ++i) {
    word |= static_cast<std::uint64_t>(byte_at(i)) << (8 * filled);
    if (++filled == 8) {
      s.v3 ^= word;
      for (int r = 0; r < C; ++r) s.round();
      s.v0 ^= word;
      word = 0;
      filled = 0;
    }
  }
  word |= (length & 0xff) << 56;
  s.v3 ^= word;
  for (int r = 0; r < C; ++r) s.round();
  s.v0 ^= word;
}

constexpr State init(std::uint64_t k0, std::uint64_t k1, bool wide) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  if (wide) s.v1 ^= 0xee;
  return s;
}

template <int D>
constexpr std::uint64_t finish(State& s, std::uint64_t mark) {
  s.v2 ^= mark;
  for (int r = 0; r < D; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

template <int C, int D, typename Bytes>
constexpr std::uint64_t hash64(std::uint64_t k0, std::uint64_t k1, const Bytes& byte_at,
                               std::uint64_t length) {
  State s = init(k0, k1, false);
  absorb<C>(s, byte_at, length);
  return finish<D>(s, 0xff);
}

template <int C, int D, typename Bytes>
constexpr Hash128 hash128(std::uint64_t k0, std::uint64_t k1, const Bytes& byte_at,
                          std::uint64_t length) {
  State s = init(k0, k1, true);
  absorb<C>(s, byte_at, length);
  const std::uint64_t first = finish<D>(s, 0xee);
  s.v1 ^= 0xdd;
  for (int r = 0; r < D; ++r) s.round();
  return {first, s.v0 ^ s.v1 ^ s.v2 ^ s.v3};
}

constexpr auto bytes_of(std::string_view text) {
  return [text](std::uint64_t i) { return static_cast<unsigned char>(text[i]); };
}

}  // namespace sip_detail

template <int C, int D>
constexpr std::uint64_t siphash64(std::uint64_t k0, std::uint64_t k1, std::string_view message) {
  return sip_detail::hash64<C, D>(k0, k1, sip_detail::bytes_of(message), message.size());
}

template <int C, int D>
constexpr Hash128 siphash128(std::uint64_t k0, std::uint64_t k1, std::string_view message) {
  return sip_detail::hash128<C, D>(k0, k1, sip_detail::bytes_of(message), message.size());
}

// The table's key hash: SipHash-1-3 (128-bit) keyed (0, key) over the path's
// length as a 64-bit little-endian number followed by the path's bytes.
constexpr Hash128 path_hash(std::uint64_t key, std::string_view path) {
  const std::uint64_t n = path.size();
  auto byte_at = [n, path](std::uint64_t i) -> unsigned char {
    if (i < 8) return static_cast<unsigned char>((n >> (8 * i)) & 0xff);
    return static_cast<unsigned char>(path[i - 8]);
  };
  return sip_detail::hash128<1, 3>(0, key, byte_at, n + 8);
}

}  // namespace quillon::context
