#include "base/idna.hpp"

#include <idn2.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/url_text.hpp"
#include "base/utf8.hpp"

namespace quillon::base {

namespace {

using url_text::lower;
using url_text::split_dots;

bool has_ace_label(std::string_view domain) {
  for (auto label : split_dots(domain))
    if (label.size() >= 4 && label.substr(0, 4) == "xn--") return true;
  return false;
}

// ---- UTS #46 as the URL Standard sets it: CheckHyphens, VerifyDnsLength
// and Transitional_Processing off, CheckBidi and CheckJoiners on ----
//
// libidn2 maps and checks each label. Two of its checks cannot be switched
// off: the hyphen rules and the DNS lengths. Labels are therefore handed to
// it one at a time (no domain is too long then), ASCII labels need it not at
// all, and hyphens reach it as a stand-in that none of its checks notices.
// What remains of its lengths: a label that is not ASCII must map to no more
// than 63 bytes of punycode. Its bidi rule is read per label, not per name.

using CodePoints = std::u32string;

// The code points of text already checked to be UTF-8.
CodePoints code_points(std::string_view text) {
  CodePoints out;
  for (std::size_t i = 0; i < text.size();) {
    const Scalar s = decode_scalar(text, i, Utf8Policy::strict_per_byte);
    out += s.value;
    i += s.length;
  }
  return out;
}

bool is_ascii(std::u32string_view text) {
  return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
}

CodePoints lower_ascii(CodePoints text) {
  for (char32_t& c : text)
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
  return text;
}

std::string ascii_text(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) out += lower(static_cast<char>(c));
  return out;
}

bool starts_with_ace_prefix(std::u32string_view label) {
  return label.size() >= 4 && label[0] == U'x' && label[1] == U'n' && label[2] == U'-' &&
         label[3] == U'-';
}

// The hyphen-minus and the two code points mapped to it. Their stand-in is a
// valid code point that maps to itself and, like the hyphen-minus, is no
// letter of either direction, joins nothing and never composes: the checks
// that remain (bidi, joiners, normalization) read it as they read a hyphen.
constexpr char32_t hyphens[] = {U'-', U'\uFE63', U'\uFF0D'};
constexpr char32_t hyphen_stand_in = U'\u02BA';  // modifier letter double prime

// The four code points that only transitional processing maps away.
bool has_deviation(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) {
    return c == U'\u00DF' || c == U'\u03C2' || c == U'\u200C' || c == U'\u200D';
  });
}

struct Idn2Deleter {
  void operator()(void* p) const { idn2_free(p); }
};

using Labels = std::expected<std::vector<CodePoints>, std::string>;

// UTS #46 mapping and checks of one label by libidn2: the labels it maps to
// (a few code points map to text with a full stop). A label that holds the
// stand-in itself keeps its hyphens, and libidn2's hyphen rules with them.
Labels map_label(CodePoints label) {
  const auto invalid = std::unexpected(std::string("host is not a valid domain"));
  const bool stand_in = label.find(hyphen_stand_in) == label.npos;
  if (stand_in)
    for (char32_t& c : label)
      if (std::find(std::begin(hyphens), std::end(hyphens), c) != std::end(hyphens))
        c = hyphen_stand_in;
  char* converted = nullptr;
  int rc = idn2_to_ascii_4z(reinterpret_cast<const uint32_t*>(label.c_str()), &converted,
                            IDN2_NONTRANSITIONAL);
  // Beyond UTS #46, libidn2 applies IDNA2008's tables, which refuse code
  // points UTS #46 keeps (symbols such as U+2603). When only those refuse
  // the label, UTS #46 decides: without a deviation code point its
  // transitional mapping and checks are the non-transitional ones.
  if ((rc == IDN2_DISALLOWED || rc == IDN2_UNASSIGNED || rc == IDN2_CONTEXTO ||
       rc == IDN2_CONTEXTO_NO_RULE) &&
      !has_deviation(label))
    rc = idn2_to_ascii_4z(reinterpret_cast<const uint32_t*>(label.c_str()), &converted,
                          IDN2_TRANSITIONAL);
  if (rc != IDN2_OK) return invalid;
  std::unique_ptr<char, Idn2Deleter> ascii(converted);
  uint32_t* decoded = nullptr;
  if (idn2_to_unicode_8z4z(ascii.get(), &decoded, 0) != IDN2_OK) return invalid;
  std::unique_ptr<uint32_t, Idn2Deleter> mapped(decoded);
  std::vector<CodePoints> labels(1);
  for (const uint32_t* c = mapped.get(); *c; ++c) {
    if (*c == U'.')
      labels.emplace_back();
    else
      labels.back() += stand_in && *c == hyphen_stand_in ? U'-' : static_cast<char32_t>(*c);
  }
  return labels;
}

// RFC 3492, without a length limit.
std::expected<std::string, std::string> punycode(std::u32string_view input) {
  constexpr std::uint64_t base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700;
  auto adapt = [](std::uint64_t delta, std::uint64_t points, bool first) {
    delta = first ? delta / damp : delta / 2;
    delta += delta / points;
    std::uint64_t k = 0;
    for (; delta > ((base - tmin) * tmax) / 2; k += base) delta /= base - tmin;
    return k + (base - tmin + 1) * delta / (delta + skew);
  };
  auto digit = [](std::uint64_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); };
  std::string out;
  for (char32_t c : input)
    if (c < 0x80) out += static_cast<char>(c);
  const std::uint64_t basic = out.size();
  if (basic > 0) out += '-';
  std::uint64_t n = 128, delta = 0, bias = 72, handled = basic;
  while (handled < input.size()) {
    std::uint64_t m = UINT32_MAX;
    for (char32_t c : input)
      if (c >= n && c < m) m = c;
    delta += (m - n) * (handled + 1);
    if (delta > UINT32_MAX) return std::unexpected(std::string("host is too long to encode"));
    n = m;
    for (char32_t c : input) {
      if (c < n) ++delta;
      if (c != n) continue;
      std::uint64_t q = delta;
      for (std::uint64_t k = base;; k += base) {
        const std::uint64_t t = k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
        if (q < t) break;
        out += digit(t + (q - t) % (base - t));
        q = (q - t) / (base - t);
      }
      out += digit(q);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

// One mapped label to ASCII. A punycode label must decode to a label that
// the mapping leaves as it is: not empty, not ASCII, no ACE prefix of its own.
std::expected<std::string, std::string> label_to_ascii(const CodePoints& label) {
  const auto invalid = std::unexpected(std::string("host is not a valid domain"));
  if (!starts_with_ace_prefix(label)) {
    if (is_ascii(label)) return ascii_text(label);
    auto encoded = punycode(label);
    if (!encoded) return encoded;
    return "xn--" + *encoded;
  }
  if (!is_ascii(label)) return invalid;
  const std::string ace = ascii_text(label);
  uint32_t* decoded = nullptr;
  if (idn2_to_unicode_8z4z(ace.c_str(), &decoded, 0) != IDN2_OK) return invalid;
  std::unique_ptr<uint32_t, Idn2Deleter> owned(decoded);
  const CodePoints unicode(reinterpret_cast<const char32_t*>(owned.get()));
  if (unicode.empty() || is_ascii(unicode) || starts_with_ace_prefix(unicode)) return invalid;
  auto again = map_label(unicode);
  if (!again || again->size() != 1 || again->front() != unicode) return invalid;
  return ace;
}

}  // namespace

// Domain to ASCII, with the fast path for ASCII names that hold no punycode
// label.
std::expected<std::string, std::string> domain_to_ascii(const std::string& domain) {
  // libidn2 reads C strings; a NUL would cut the name short.
  if (domain.find('\0') != domain.npos) return std::unexpected("forbidden character in host");
  if (!is_utf8(domain)) return std::unexpected("host is not a valid domain");
  const CodePoints name = code_points(domain);
  std::string out;
  if (is_ascii(name) && !has_ace_label(ascii_text(name))) {
    out = ascii_text(name);
  } else {
    // The other full stops map to "." and are never part of a label.
    std::vector<std::string> labels;
    for (std::size_t start = 0; start <= name.size();) {
      const std::size_t end =
          std::min(name.find_first_of(U".\u3002\uFF0E\uFF61", start), name.size());
      const CodePoints piece = name.substr(start, end - start);
      // ASCII maps to its lower case, before the punycode prefix is looked for.
      auto mapped = is_ascii(piece) ? Labels{std::vector{lower_ascii(piece)}} : map_label(piece);
      if (!mapped) return std::unexpected(mapped.error());
      for (const auto& label : *mapped) {
        auto ascii = label_to_ascii(label);
        if (!ascii) return ascii;
        labels.push_back(std::move(*ascii));
      }
      start = end + 1;
    }
    for (std::size_t i = 0; i < labels.size(); ++i) out += (i ? "." : "") + labels[i];
  }
  if (out.empty()) return std::unexpected("empty host");
  return out;
}

}  // namespace quillon::base
