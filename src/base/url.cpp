/*
 * Parses absolute URLs into normalized parts and writes them back as text or as an origin.
 * UrlParser cuts the input into scheme, fragment, query, authority and path, and passes the
 * authority's host to parse_host, which picks between IPv6, opaque text, a domain and IPv4.
 * Domains go through UTS #46 mapping with libidn2 and a punycode encoder of their own. Parts are
 * encoded as they are stored, so path, href and origin only join them. Failures travel up as a
 * short sentence in std::expected.
 */
#include "base/url.hpp"

#include <idn2.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <string>

#include "base/utf8.hpp"

namespace quillon::base {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Only meaningful for a character that is_hex accepts; the callers test that first.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return lower(c) - 'a' + 10;
}

// The percent-encode sets, each a superset of the one before it.
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

bool in_set(unsigned char c, EncodeSet set) {
  // Bytes outside printable ASCII are encoded in every set, so UTF-8 text is escaped byte by byte.
  if (c < 0x20 || c > 0x7e) return true;
  auto any = [c](std::string_view chars) { return chars.find(static_cast<char>(c)) != chars.npos; };
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return any(" \"<>`");
    case EncodeSet::query:
      return any(" \"#<>");
    case EncodeSet::special_query:
      return any(" \"#<>'");
    case EncodeSet::path:
      return any(" \"#<>?^`{}");
    case EncodeSet::userinfo:
      return any(" \"#<>?^`{}/:;=@[\\]|");
  }
  return false;
}

// '%' is in no set, so an escape typed in the input is kept and not encoded a second time.
std::string percent_encode(std::string_view input, EncodeSet set) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(input.size());
  for (char ch : input) {
    auto c = static_cast<unsigned char>(ch);
    if (in_set(c, set)) {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // A '%' without two hex digits after it inside the input is copied as it is.
    if (input[i] == '%' && i + 2 < input.size() && is_hex(input[i + 1]) && is_hex(input[i + 2])) {
      out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

bool forbidden_host_char(char c) {
  // The length is given because the list starts with a NUL; without it the view would end there
  // and be empty.
  return std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17).find(c) != std::string_view::npos;
}

// Tested on a domain after decoding and mapping. A '%' still present then came from an encoded
// one, such as "%2541", and is refused.
bool forbidden_domain_char(char c) {
  auto u = static_cast<unsigned char>(c);
  return forbidden_host_char(c) || u < 0x20 || c == '%' || u == 0x7f;
}

// Serves three rules: special schemes are these and "file", parse drops a port equal to the
// default, and origin takes scheme, host and port only for a scheme that has a default.
std::optional<std::uint16_t> default_port_of(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool special(std::string_view scheme) {
  return default_port_of(scheme).has_value() || scheme == "file";
}

// One IPv4 part: decimal, 0x-hex or 0-octal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  // "0x10" is 16 and "010" is 8. A lone "0" is too short for either prefix and stays decimal.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  // Only a bare "0x" gets here with nothing left, and it counts as zero.
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : part) {
    int digit;
    if (radix == 16 && is_hex(c)) {
      digit = hex_value(c);
    } else if (radix == 10 && is_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    // The cap keeps a long run of digits from wrapping round 64 bits, while it stays above every
    // limit parse_ipv4 tests.
    if (value > 0xffffffffull * 256) value = 0xffffffffull * 256;  // already too big
  }
  return value;
}

// Empty parts are kept: "a.b." gives "a", "b" and "", and empty input gives one empty part, so
// back() can be called on the result. The parts are views into the input and must not outlive it.
std::vector<std::string_view> split_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto dot = input.find('.', start);
    parts.push_back(input.substr(start, dot == input.npos ? input.npos : dot - start));
    if (dot == input.npos) break;
    start = dot + 1;
  }
  return parts;
}

// Decides whether a domain must be read as IPv4. Only the last label counts, after one trailing
// dot is set aside, so "foo.1" goes to parse_ipv4 and fails there instead of passing as a name.
bool ends_in_number(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  auto last = parts.back();
  // Any all-digit label counts, even "09", which ipv4_number refuses as octal.
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return ipv4_number(last).has_value() && last.size() >= 2 && last[0] == '0' &&
         (last[1] == 'x' || last[1] == 'X');
}

std::expected<std::string, std::string> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::unexpected("IPv4 address with too many parts");
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = ipv4_number(part);
    if (!n) return std::unexpected("invalid IPv4 address");
    numbers.push_back(*n);
  }
  // Every part but the last stands for a single byte.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::unexpected("IPv4 part out of range");
  // With n parts the last one has 5 - n bytes: one part may reach 2^32 - 1, four parts leave it
  // 255.
  std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::unexpected("IPv4 address out of range");
  std::uint64_t address = numbers.back();
  // The first part moves up by 24 bits, the second by 16, the third by 8.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 255);
    if (shift) out += '.';
  }
  return out;
}

// Takes the text between the brackets and returns it in one normal form, brackets included, so
// that different spellings of an address compare equal as host strings.
std::expected<std::string, std::string> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> pieces{};
  int index = 0;
  int compress = -1;
  std::size_t p = 0;
  // Reads past the end give NUL, which is no digit, colon or dot, so the look-ahead needs no
  // bounds tests.
  auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto invalid = std::unexpected(std::string("invalid IPv6 address"));
  if (at(p) == ':') {
    if (at(p + 1) != ':') return invalid;
    p += 2;
    // Marks the first piece after the gap. The gap itself takes one index now and widens when the
    // pieces are moved.
    compress = ++index;
  }
  while (p < input.size()) {
    if (index == 8) return invalid;
    if (at(p) == ':') {
      if (compress != -1) return invalid;
      ++p;
      compress = ++index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && is_hex(at(p))) {
      value = value * 16 + hex_value(at(p));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return invalid;
      // The same characters are read again as decimal, since "10" was taken as hex 16 above.
      p -= length;
      // The dotted tail fills two pieces, so it can start at index 6 at the latest.
      if (index > 6) return invalid;
      int seen = 0;
      while (p < input.size()) {
        int ipv4_piece = -1;
        if (seen > 0) {
          if (at(p) == '.' && seen < 4) {
            ++p;
          } else {
            return invalid;
          }
        }
        if (!is_digit(at(p))) return invalid;
        while (is_digit(at(p))) {
          int digit = at(p) - '0';
          // -1 means no digit yet. A part that is already 0 takes no further digit, which refuses
          // leading zeros such as "01".
          if (ipv4_piece == -1) {
            ipv4_piece = digit;
          } else if (ipv4_piece == 0) {
            return invalid;
          } else {
            ipv4_piece = ipv4_piece * 10 + digit;
          }
          if (ipv4_piece > 255) return invalid;
          ++p;
        }
        pieces[index] = static_cast<std::uint16_t>(pieces[index] * 0x100 + ipv4_piece);
        ++seen;
        // Two decimal parts make one piece, so the index moves on after the second and the fourth.
        if (seen == 2 || seen == 4) ++index;
      }
      if (seen != 4) return invalid;
      break;
    } else if (at(p) == ':') {
      ++p;
      // A single colon must be followed by something: "1:" is refused, while "1::" goes on to the
      // gap.
      if (p >= input.size()) return invalid;
    } else if (p < input.size()) {
      return invalid;
    }
    pieces[index++] = static_cast<std::uint16_t>(value);
  }
  if (compress != -1) {
    // Moves the pieces after the gap to the end, last one first. For "::1", index is 2 and
    // compress is 1, so one piece goes from slot 1 to slot 7.
    int swaps = index - compress;
    index = 7;
    while (index != 0 && swaps > 0) {
      std::swap(pieces[index], pieces[compress + swaps - 1]);
      --index;
      --swaps;
    }
  } else if (index != 8) {
    return invalid;
  }
  // Serialize, compressing the first longest run of two or more zero pieces.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (pieces[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    // Since best_len starts at 1, a lone zero never qualifies, and the strict comparison keeps the
    // first of two equal runs.
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && pieces[i] == 0) continue;
    ignore0 = false;
    if (best == i) {
      // A piece before the run has already written its own colon, so one more completes the "::";
      // at the start both are needed.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    // A piece has at most four hex digits, and to_chars writes no terminator.
    char buf[8];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, pieces[i], 16);
    out.append(buf, end);
    if (i != 7) out += ':';
  }
  return out + "]";
}

// Looks for lower case only, so the caller passes text that ascii_text has lowered.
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
  // The lead byte alone decides how many bytes are read, with no bounds test, which is why the
  // text must be checked first.
  CodePoints out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    // The mask keeps the payload bits of the lead byte. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t c = length == 1 ? lead : lead & (0x7f >> length);
    for (int k = 1; k < length; ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    out += c;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// True for empty text as well, so empty labels take the ASCII way and never reach libidn2.
bool is_ascii(std::u32string_view text) {
  return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
}

CodePoints lower_ascii(CodePoints text) {
  for (char32_t& c : text)
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
  return text;
}

// Each code point is cut down to one char, so the text must be ASCII; callers test is_ascii first.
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

// Buffers that libidn2 allocates go back through idn2_free, not delete.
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
  // The call reads up to a zero code point; domain_to_ascii has refused names that contain one.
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
  // Judges whichever of the two calls ran last.
  if (rc != IDN2_OK) return invalid;
  std::unique_ptr<char, Idn2Deleter> ascii(converted);
  uint32_t* decoded = nullptr;
  if (idn2_to_unicode_8z4z(ascii.get(), &decoded, 0) != IDN2_OK) return invalid;
  std::unique_ptr<uint32_t, Idn2Deleter> mapped(decoded);
  std::vector<CodePoints> labels(1);
  for (const uint32_t* c = mapped.get(); *c; ++c) {
    // A full stop produced by the mapping starts a new label. The list begins with one label so
    // that back() exists from the first code point on.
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
  // Sets the bias for the next number from the size of the last delta, so that numbers of a
  // similar size take few digits. The first delta is damped much more, as it also covers the jump
  // from 128 to the first code point.
  auto adapt = [](std::uint64_t delta, std::uint64_t points, bool first) {
    delta = first ? delta / damp : delta / 2;
    delta += delta / points;
    std::uint64_t k = 0;
    for (; delta > ((base - tmin) * tmax) / 2; k += base) delta /= base - tmin;
    return k + (base - tmin + 1) * delta / (delta + skew);
  };
  // 0 to 25 are written as a to z, and 26 to 35 as 0 to 9.
  auto digit = [](std::uint64_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); };
  std::string out;
  // ASCII code points come first, in order, then a hyphen if there were any. The others follow as
  // numbers that tell where to insert them: "bücher" gives "bcher-" and then "kva".
  for (char32_t c : input)
    if (c < 0x80) out += static_cast<char>(c);
  const std::uint64_t basic = out.size();
  if (basic > 0) out += '-';
  std::uint64_t n = 128, delta = 0, bias = 72, handled = basic;
  while (handled < input.size()) {
    // Finds the smallest code point not yet written. One exists while handled is below the input's
    // size, since all those below n are done.
    std::uint64_t m = UINT32_MAX;
    for (char32_t c : input)
      if (c >= n && c < m) m = c;
    // Each code point value skipped counts once for every position it could have taken. In
    // "bücher" this is (252 - 128) * 6 = 744, and the "b" before the "ü" makes it 745.
    delta += (m - n) * (handled + 1);
    // The sum is held in 64 bits, so it can be compared with the 32-bit bound after the addition.
    if (delta > UINT32_MAX) return std::unexpected(std::string("host is too long to encode"));
    n = m;
    for (char32_t c : input) {
      // Code points below n are already in the output, so each one passed moves the insert
      // position on by one.
      if (c < n) ++delta;
      if (c != n) continue;
      std::uint64_t q = delta;
      for (std::uint64_t k = base;; k += base) {
        // The threshold for this digit, held between tmin and tmax. A rest below it is the last
        // digit, which is how a reader finds the end of the number.
        const std::uint64_t t = k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
        if (q < t) break;
        out += digit(t + (q - t) % (base - t));
        q = (q - t) / (base - t);
      }
      out += digit(q);
      // The next number starts from zero at the position just after this insertion.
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
    // Empty labels pass here too, so "a..b" keeps its empty label.
    if (is_ascii(label)) return ascii_text(label);
    auto encoded = punycode(label);
    if (!encoded) return encoded;
    return "xn--" + *encoded;
  }
  // A label with the prefix has to be ASCII throughout; it is never encoded a second time.
  if (!is_ascii(label)) return invalid;
  const std::string ace = ascii_text(label);
  uint32_t* decoded = nullptr;
  if (idn2_to_unicode_8z4z(ace.c_str(), &decoded, 0) != IDN2_OK) return invalid;
  std::unique_ptr<uint32_t, Idn2Deleter> owned(decoded);
  const CodePoints unicode(reinterpret_cast<const char32_t*>(owned.get()));
  if (unicode.empty() || is_ascii(unicode) || starts_with_ace_prefix(unicode)) return invalid;
  auto again = map_label(unicode);
  // More than one label means the decoded text mapped to something with a full stop, which is not
  // the same label.
  if (!again || again->size() != 1 || again->front() != unicode) return invalid;
  return ace;
}

// Domain to ASCII, with the fast path for ASCII names that hold no punycode
// label.
std::expected<std::string, std::string> domain_to_ascii(const std::string& domain) {
  // libidn2 reads C strings; a NUL would cut the name short.
  if (domain.find('\0') != domain.npos) return std::unexpected("forbidden character in host");
  // Must come before code_points, which trusts the lead bytes.
  if (!is_utf8(domain)) return std::unexpected("host is not a valid domain");
  const CodePoints name = code_points(domain);
  std::string out;
  // The order matters: ascii_text may only be called once is_ascii has held.
  if (is_ascii(name) && !has_ace_label(ascii_text(name))) {
    out = ascii_text(name);
  } else {
    // The other full stops map to "." and are never part of a label.
    std::vector<std::string> labels;
    // The test is <= so that a trailing dot gives a last empty label: "a." becomes "a" and "", and
    // joining them restores the dot.
    for (std::size_t start = 0; start <= name.size();) {
      const std::size_t end =
          std::min(name.find_first_of(U".\u3002\uFF0E\uFF61", start), name.size());
      const CodePoints piece = name.substr(start, end - start);
      // ASCII maps to its lower case, before the punycode prefix is looked for.
      auto mapped = is_ascii(piece) ? Labels{std::vector{lower_ascii(piece)}} : map_label(piece);
      if (!mapped) return std::unexpected(mapped.error());
      // One piece can map to several labels, and each is encoded by itself.
      for (const auto& label : *mapped) {
        auto ascii = label_to_ascii(label);
        if (!ascii) return ascii;
        labels.push_back(std::move(*ascii));
      }
      start = end + 1;
    }
    for (std::size_t i = 0; i < labels.size(); ++i) out += (i ? "." : "") + labels[i];
  }
  // Names whose labels are all mapped away are caught here, after the mapping.
  if (out.empty()) return std::unexpected("empty host");
  return out;
}

std::expected<std::string, std::string> parse_host(std::string_view input, bool is_special) {
  if (!input.empty() && input.front() == '[') {
    // A lone "[" fails this test, so at least two characters remain for the substr below.
    if (input.back() != ']') return std::unexpected("unclosed IPv6 address");
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  // The host of a scheme that is not special stays opaque: it is neither decoded, lowered nor read
  // as IPv4.
  if (!is_special) {
    for (char c : input)
      if (forbidden_host_char(c)) return std::unexpected("forbidden character in host");
    return percent_encode(input, EncodeSet::c0_control);
  }
  auto ascii = domain_to_ascii(percent_decode(input));
  if (!ascii) return ascii;
  // This has to follow decoding and mapping, since both can bring in such characters: "%2F"
  // decodes to "/".
  for (char c : *ascii)
    if (forbidden_domain_char(c)) return std::unexpected("forbidden character in host");
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool is_double_dot(std::string_view s) {
  // Two characters can only be the plain form; the escaped forms have four or six and are compared
  // in lower case.
  if (s.size() == 2) return s == "..";
  std::string low;
  for (char c : s) low += lower(c);
  return low == ".%2e" || low == "%2e." || low == "%2e%2e";
}

}  // namespace

// Fills the fields of a Url directly and hands it on by value, so a failed parse leaves no
// half-filled Url with the caller.
class UrlParser {
 public:
  static std::expected<Url, std::string> parse(std::string_view raw) {
    // Trim C0 controls and spaces, drop tabs and newlines anywhere.
    while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
    while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
    // Every view below points into this string, so it has to live until the parts are encoded into
    // the Url's own strings.
    std::string input;
    for (char c : raw)
      if (c != '\t' && c != '\n' && c != '\r') input += c;

    Url url;
    std::size_t colon = 0;
    if (input.empty() || !is_alpha(input[0])) return std::unexpected("missing scheme");
    while (colon < input.size() &&
           (is_alpha(input[colon]) || is_digit(input[colon]) || input[colon] == '+' ||
            input[colon] == '-' || input[colon] == '.'))
      ++colon;
    if (colon == input.size() || input[colon] != ':') return std::unexpected("missing scheme");
    for (std::size_t i = 0; i < colon; ++i) url.scheme_ += lower(input[i]);
    std::string_view rest = std::string_view(input).substr(colon + 1);

    // Fragment and query come off the end first.
    if (auto hash = rest.find('#'); hash != rest.npos) {
      // The fragment is cut before the query, so in "x:a#b?c" the "?" belongs to the fragment.
      url.fragment_ = percent_encode(rest.substr(hash + 1), EncodeSet::fragment);
      rest = rest.substr(0, hash);
    }
    // An empty query differs from none: "x:a?" keeps its "?" in href.
    std::optional<std::string_view> query;
    if (auto q = rest.find('?'); q != rest.npos) {
      query = rest.substr(q + 1);
      rest = rest.substr(0, q);
    }
    const bool is_special = special(url.scheme_);
    if (query)
      url.query_ = percent_encode(*query, is_special ? EncodeSet::special_query : EncodeSet::query);

    // For special schemes a backslash separates just as a slash does.
    auto is_sep = [is_special](char c) { return c == '/' || (is_special && c == '\\'); };

    if (url.scheme_ == "file") {
      if (rest.size() >= 2 && is_sep(rest[0]) && is_sep(rest[1])) {
        rest.remove_prefix(2);
        std::size_t end = 0;
        while (end < rest.size() && !is_sep(rest[end])) ++end;
        auto host_text = rest.substr(0, end);
        rest.remove_prefix(end);
        if (host_text.empty()) {
          url.host_ = "";
        } else {
          auto host = parse_host(host_text, true);
          if (!host) return std::unexpected(host.error());
          // "localhost" is stored as the empty host, so both spellings give the same href.
          url.host_ = *host == "localhost" ? "" : *host;
        }
      } else {
        url.host_ = "";
      }
      return with_path(std::move(url), rest, true);
    }

    if (is_special || (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/')) {
      if (is_special) {
        while (!rest.empty() && is_sep(rest.front())) rest.remove_prefix(1);
      } else {
        rest.remove_prefix(2);
      }
      std::size_t end = 0;
      while (end < rest.size() && !is_sep(rest[end])) ++end;
      auto authority = rest.substr(0, end);
      rest.remove_prefix(end);
      // The last "@" ends the user name and password, so "u@v@h" has the user name "u%40v".
      if (auto at = authority.rfind('@'); at != authority.npos) {
        auto userinfo = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        // The first colon splits them; later ones are part of the password and are encoded as %3A.
        auto colon_at = userinfo.find(':');
        url.username_ = percent_encode(userinfo.substr(0, colon_at), EncodeSet::userinfo);
        if (colon_at != userinfo.npos)
          url.password_ = percent_encode(userinfo.substr(colon_at + 1), EncodeSet::userinfo);
        if (authority.empty()) return std::unexpected("credentials without a host");
      }
      // The port's colon is the last one outside brackets.
      std::string_view host_text = authority;
      std::optional<std::string_view> port_text;
      bool in_brackets = false;
      // The loop stops at the first colon outside brackets. "[::1]:80" splits into "[::1]" and
      // "80", while "h:1:2" leaves the port text "1:2", which fails the digit test.
      for (std::size_t i = 0; i < authority.size(); ++i) {
        if (authority[i] == '[') in_brackets = true;
        if (authority[i] == ']') in_brackets = false;
        if (authority[i] == ':' && !in_brackets) {
          host_text = authority.substr(0, i);
          port_text = authority.substr(i + 1);
          break;
        }
      }
      if (host_text.empty()) {
        if (is_special) return std::unexpected("empty host");
        if (port_text || !url.username_.empty() || !url.password_.empty())
          return std::unexpected("empty host");
        url.host_ = "";
      } else {
        auto host = parse_host(host_text, is_special);
        if (!host) return std::unexpected(host.error());
        url.host_ = *host;
      }
      // A colon with nothing after it, as in "h:", counts as no port.
      if (port_text && !port_text->empty()) {
        std::uint32_t port = 0;
        for (char c : *port_text) {
          if (!is_digit(c)) return std::unexpected("invalid port");
          port = port * 10 + (c - '0');
          // Tested after every digit, so a long run of digits cannot overflow.
          if (port > 65535) return std::unexpected("port out of range");
        }
        if (default_port_of(url.scheme_) != port) url.port_ = static_cast<std::uint16_t>(port);
      }
      return with_path(std::move(url), rest, is_special);
    }

    // A path without an authority, such as "x:/a": host_ stays unset, which href tells apart from
    // an empty host.
    if (!rest.empty() && rest[0] == '/') return with_path(std::move(url), rest, false);

    url.opaque_path_ = true;
    // Without a leading slash, as in "mailto:a@b", the rest is one string; it is not split and its
    // dots are not resolved.
    url.opaque_ = percent_encode(rest, EncodeSet::c0_control);
    return url;
  }

 private:
  // Splits the path into segments and resolves dot segments on the way: "/a/b/../c" leaves "a" and
  // "c". An empty last segment stands for a trailing slash.
  static std::expected<Url, std::string> with_path(Url url, std::string_view rest,
                                                   bool is_special) {
    auto is_sep = [is_special](char c) { return c == '/' || (is_special && c == '\\'); };
    if (rest.empty()) {
      // A special URL without a path gets "/", while any other keeps an empty path.
      if (is_special) url.segments_.push_back("");
      return url;
    }
    if (is_sep(rest.front())) rest.remove_prefix(1);
    while (true) {
      std::size_t end = 0;
      while (end < rest.size() && !is_sep(rest[end])) ++end;
      auto segment = rest.substr(0, end);
      bool last = end == rest.size();
      if (is_double_dot(segment)) {
        // At the root there is nothing to remove, so extra ".." segments have no effect.
        if (!url.segments_.empty()) url.segments_.pop_back();
        // A final dot segment names a directory, so "/a/.." ends as "/" and "/a/." as "/a/".
        if (last) url.segments_.push_back("");
      } else if (is_single_dot(segment)) {
        if (last) url.segments_.push_back("");
      } else {
        url.segments_.push_back(percent_encode(segment, EncodeSet::path));
      }
      if (last) break;
      // Drops the segment and its separator, which is known to be there because this was not the
      // last segment.
      rest.remove_prefix(end + 1);
    }
    return url;
  }
};

std::expected<Url, std::string> Url::parse(std::string_view input) {
  return UrlParser::parse(input);
}

std::optional<std::uint16_t> Url::default_port(std::string_view scheme) {
  return default_port_of(scheme);
}

bool Url::is_special(std::string_view scheme) { return special(scheme); }

std::string Url::path() const {
  if (opaque_path_) return opaque_;
  std::string out;
  // The slash goes before each segment, so no segments at all give an empty path.
  for (const auto& segment : segments_) out += "/" + segment;
  return out;
}

std::string Url::href() const {
  std::string out = scheme_ + ":";
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) out += ":" + password_;
      out += "@";
    }
    out += *host_;
    if (port_) out += ":" + std::to_string(*port_);
  } else if (!opaque_path_ && segments_.size() > 1 && segments_[0].empty()) {
    // Without a host, a path that starts with "//" would be read back as an authority. "x:/.//a"
    // has the segments "" and "a", and this prefix writes it back as it was.
    out += "/.";
  }
  out += path();
  if (query_) out += "?" + *query_;
  if (fragment_) out += "#" + *fragment_;
  return out;
}

Origin Url::origin() const {
  if (scheme_ == "blob") {
    auto inner = Url::parse(path());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return {};
  }
  if (default_port_of(scheme_)) return Origin{false, scheme_, host_.value_or(""), port_};
  return {};
}

std::string Origin::serialize() const {
  if (opaque) return "null";
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

// An opaque origin equals nothing, not even itself, so code that relies on x == x must not be used
// on origins.
bool Origin::operator==(const Origin& other) const {
  if (opaque || other.opaque) return false;
  return scheme == other.scheme && host == other.host && port == other.port;
}

}  // namespace quillon::base
