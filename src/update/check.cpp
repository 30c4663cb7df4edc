/*
 * Decides whether a release newer than the running program exists and, if so, gathers what the
 * download and hand-over need. make_updater builds the context, and check_for_update walks its
 * endpoints in order: it fills the address, fetches and reads the manifest, compares versions and
 * picks the entry for this platform. The context is passed in read-only and copied into the
 * result, so later steps work with the same settings. Failures travel as Result values, and only
 * some of them let the next endpoint be tried.
 */
#include "update/check.hpp"

#include <cstdio>

#include "context/configuration.hpp"
#include "platform/process.hpp"
#include "update/http.hpp"
#include "update/result.hpp"
#include "update/semver.hpp"
#include "update/updater.hpp"

namespace quillon::update {

namespace {

Failure fail(std::string cause) { return Failure{std::move(cause)}; }

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// expanded again. `from` must not be empty, because an empty string matches at every position.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Braces in the path are printed percent-encoded, as a URL printer does.
std::string print_address(std::string_view endpoint) {
  std::size_t path_start = 0;
  if (auto scheme_end = endpoint.find("://"); scheme_end != endpoint.npos) {
    // Searching from behind "://" keeps its slashes from being taken for the start of the path.
    // Without a scheme, everything up to the first ? or # counts as path.
    path_start = endpoint.find_first_of("/?#", scheme_end + 3);
    if (path_start == endpoint.npos) path_start = endpoint.size();
  }
  std::size_t path_end = endpoint.find_first_of("?#", path_start);
  if (path_end == endpoint.npos) path_end = endpoint.size();
  std::string out(endpoint.substr(0, path_start));
  for (char c : endpoint.substr(path_start, path_end - path_start)) {
    if (c == '{')
      out += "%7B";
    else if (c == '}')
      out += "%7D";
    else
      out += c;
  }
  out += endpoint.substr(path_end);
  return out;
}

// Reads exactly n ASCII digits, with no sign or blanks. On false, `value` may be untouched or half
// built, so callers use it only after true.
bool digits_at(std::string_view s, std::size_t at, std::size_t n, int& value) {
  if (at + n > s.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

// month must already be within 1 to 12, as it indexes the table. 2000 is a leap year through the
// 400 rule, while 1900 is not.
int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Absent and null both succeed with an empty optional; only a value of another type is a failure.
Result<std::optional<std::string>> optional_string(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return std::unexpected(fail(std::string(key) + " is not a string"));
  return std::optional<std::string>{it->get<std::string>()};
}

Result<ManifestPlatform> read_platform(const nlohmann::json& json) {
  if (!json.is_object()) return std::unexpected(fail("platform entry is not an object"));
  auto url = json.find("url");
  auto signature = json.find("signature");
  if (url == json.end() || !url->is_string()) return std::unexpected(fail("platform url"));
  if (signature == json.end() || !signature->is_string()) {
    return std::unexpected(fail("platform signature"));
  }
  ManifestPlatform platform{url->get<std::string>(), signature->get<std::string>()};
  if (!http::is_absolute_url(platform.url)) return std::unexpected(fail("platform url"));
  return platform;
}

}  // namespace

std::string encode_version_for_url(std::string_view version) {
  std::string out;
  for (unsigned char c : version) {
    // A plus is encoded because servers commonly read it as a space in a query: "1.2.0+5" becomes
    // "1.2.0%2B5". The unsigned char keeps bytes above 0x7F from turning negative, so each gives
    // two hex digits and fits the buffer.
    if (c <= 0x1F || c >= 0x7F || c == '+') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string installer_kind_name(std::optional<InstallerKind> kind) {
  if (!kind) return "unknown";
  return *kind == InstallerKind::msi ? "msi" : "nsis";
}

Result<std::string> fill_manifest_address(std::string_view endpoint, const SemVer& current,
                                          const PlatformTarget& platform) {
  std::string address = print_address(endpoint);
  const std::string version = encode_version_for_url(current.text());
  const std::string kind = installer_kind_name(platform.kind);
  // Each placeholder appears twice because print_address has encoded the braces in the path but
  // not those in the host or query. The table holds views, so `version` and `kind` must be named
  // locals that outlive it.
  const std::pair<std::string_view, std::string_view> replacements[] = {
      {"%7B%7Bcurrent_version%7D%7D", version},
      {"%7B%7Btarget%7D%7D", platform.target},
      {"%7B%7Barch%7D%7D", platform.arch},
      {"%7B%7Bbundle_type%7D%7D", kind},
      {"{{current_version}}", version},
      {"{{target}}", platform.target},
      {"{{arch}}", platform.arch},
      {"{{bundle_type}}", kind},
  };
  for (auto [from, to] : replacements) replace_all(address, from, to);
  // Checked only after filling, since a placeholder may stand where a valid URL cannot have one.
  if (!http::is_absolute_url(address)) return std::unexpected(fail("bad manifest address"));
  return address;
}

bool is_rfc3339(std::string_view s) {
  int year, month, day, hour, minute, second;
  // The size test comes before the first direct index. Twenty characters is the shortest form, as
  // in "2024-02-29T10:00:00Z", and makes every fixed position up to 19 readable.
  if (!digits_at(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits_at(s, 5, 2, month) ||
      s[7] != '-' || !digits_at(s, 8, 2, day)) {
    return false;
  }
  // The month range is tested first, because days_in_month relies on it.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
  if (s[10] != 'T' && s[10] != 't') return false;
  if (!digits_at(s, 11, 2, hour) || s[13] != ':' || !digits_at(s, 14, 2, minute) || s[16] != ':' ||
      !digits_at(s, 17, 2, second)) {
    return false;
  }
  // Second 60 is accepted for leap seconds, on any date and at any time of day.
  if (hour > 23 || minute > 59 || second > 60) return false;
  std::size_t at = 19;
  if (s[at] == '.') {
    std::size_t digits = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    // A dot needs at least one digit after it; the number of digits is otherwise unlimited.
    if (at == digits) return false;
  }
  if (at >= s.size()) return false;
  if (s[at] == 'Z' || s[at] == 'z') return at + 1 == s.size();
  if (s[at] != '+' && s[at] != '-') return false;
  int oh, om;
  // An offset must be exactly six characters and end the text, as in "+02:00". The size comparison
  // comes first so that the indexing after it stays in range.
  return at + 6 == s.size() && digits_at(s, at + 1, 2, oh) && s[at + 3] == ':' &&
         digits_at(s, at + 4, 2, om) && oh <= 23 && om <= 59;
}

Result<UpdateManifest> read_manifest(const nlohmann::json& json) {
  if (!json.is_object()) return std::unexpected(fail("manifest is not an object"));
  auto version = json.find("version");
  auto name = json.find("name");
  // Either key may carry the version, but both together are refused, even when one of them is
  // null.
  if (version != json.end() && name != json.end()) {
    return std::unexpected(fail("manifest has both version and name"));
  }
  if (version == json.end()) version = name;
  if (version == json.end() || !version->is_string()) {
    return std::unexpected(fail("manifest version"));
  }
  auto semver = parse_semver(strip_leading_v(version->get_ref<const std::string&>()));
  if (!semver) return std::unexpected(fail("manifest version is not a semantic version"));

  UpdateManifest manifest;
  manifest.version = std::move(*semver);
  auto notes = optional_string(json, "notes");
  if (!notes) return std::unexpected(notes.error());
  manifest.notes = std::move(*notes);
  auto pub_date = optional_string(json, "pub_date");
  if (!pub_date) return std::unexpected(pub_date.error());
  if (*pub_date && !is_rfc3339(**pub_date)) return std::unexpected(fail("bad pub_date"));
  manifest.pub_date = std::move(*pub_date);

  auto platforms = json.find("platforms");
  // A null `platforms` counts as absent and falls through to the top-level download.
  if (platforms != json.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return std::unexpected(fail("platforms is not an object"));
    // Set before the loop, so an empty object still counts as having platforms; choose_download
    // then finds no match instead of turning to the top-level fields.
    manifest.platforms.emplace();
    for (const auto& [key, value] : platforms->items()) {
      auto platform = read_platform(value);
      // One bad entry rejects the whole manifest, even if it belongs to another platform.
      if (!platform) return std::unexpected(platform.error());
      manifest.platforms->emplace_back(key, std::move(*platform));
    }
    return manifest;
  }
  // Without platforms the top-level download is required.
  auto url = json.find("url");
  auto signature = json.find("signature");
  if (url == json.end() || !url->is_string()) return std::unexpected(fail("manifest url"));
  if (signature == json.end() || !signature->is_string()) {
    return std::unexpected(fail("manifest signature"));
  }
  manifest.url = url->get<std::string>();
  manifest.signature = signature->get<std::string>();
  if (!http::is_absolute_url(*manifest.url)) return std::unexpected(fail("manifest url"));
  return manifest;
}

// The order is the preference. With target "windows", arch "x86_64" and kind msi, the keys are
// "windows-x86_64-msi" and then "windows-x86_64"; without a kind, only the second.
std::vector<std::string> platform_keys(const PlatformTarget& platform) {
  std::string base = std::string(platform.target) + "-" + std::string(platform.arch);
  std::vector<std::string> keys;
  if (platform.kind) keys.push_back(base + "-" + installer_kind_name(platform.kind));
  keys.push_back(base);
  return keys;
}

Result<ManifestPlatform> choose_download(const UpdateManifest& manifest,
                                         const PlatformTarget& platform) {
  // Keys form the outer loop, so the more specific key wins wherever its entry stands in the
  // manifest. The top-level download serves every platform and is returned on the first pass, but
  // only when the manifest has no platforms.
  for (const auto& key : platform_keys(platform)) {
    if (manifest.platforms) {
      for (const auto& [name, entry] : *manifest.platforms) {
        if (name == key) return entry;
      }
    } else if (manifest.url && manifest.signature) {
      return ManifestPlatform{*manifest.url, *manifest.signature};
    }
  }
  return std::unexpected(fail("no download for this PC"));
}

Result<Updater> make_updater(UpdaterSettings settings, const UpdaterEnvironment& env) {
  if (settings.endpoints.empty()) return std::unexpected(fail("no manifest address"));
  auto exe = platform::own_executable_path();
  // The path itself is not kept; an updater is simply not built when the program cannot tell where
  // it runs from.
  if (!exe || !exe->has_parent_path()) return std::unexpected(fail("own path unknown"));
  const auto& identity = context::app_identity();
  auto current = parse_semver(identity.version);
  if (!current) return std::unexpected(fail("running version"));

  Updater updater;
  updater.settings = std::move(settings);
  updater.product_name = std::string(identity.product_name);
  updater.current_version = std::move(*current);
  // Overrides that are not given leave the updater's own defaults in place, except for arguments
  // and the temporary folder, which are then read from the system.
  if (env.platform) updater.platform = *env.platform;
  updater.arguments = env.arguments ? *env.arguments : platform::own_arguments();
  updater.before_exit = env.before_exit;
  updater.after_failed_start = env.after_failed_start;
  updater.ca_file = env.ca_file;
  if (env.bounds) updater.bounds = *env.bounds;
  if (env.temp_dir) {
    updater.temp_dir = *env.temp_dir;
  } else {
    std::error_code ec;
    updater.temp_dir = std::filesystem::temp_directory_path(ec);
    if (ec) return std::unexpected(fail("no temporary folder"));
  }
  return updater;
}

// An empty optional is success without a newer release. Endpoints are tried until one gives a
// readable manifest, and its version alone decides: a release that is not newer does not lead on
// to the next endpoint.
Result<std::optional<AvailableUpdate>> check_for_update(const Updater& updater) {
  std::optional<Failure> remembered;
  std::optional<std::pair<UpdateManifest, nlohmann::json>> found;
  for (const auto& endpoint : updater.settings.endpoints) {
    auto address = fill_manifest_address(endpoint, updater.current_version, updater.platform);
    // An address that cannot be filled ends the whole check, unlike a failed request, which is
    // remembered while the next endpoint is tried.
    if (!address) return std::unexpected(address.error());
    auto response = http::get(*address, "application/json", updater.ca_file, updater.bounds);
    if (!response) {
      remembered = response.error();
      continue;
    }
    // 204 is a definite "nothing new" and ends the check, even after an earlier endpoint failed.
    if (response->status == 204) return std::optional<AvailableUpdate>{};
    // Other statuses are passed over without a cause. If every endpoint answers 404, the result is
    // "no release found"; if an earlier request failed, that failure is reported instead.
    if (response->status < 200 || response->status > 299) continue;
    auto json = nlohmann::json::parse(response->body.begin(), response->body.end(), nullptr,
                                      /*allow_exceptions=*/false);
    // A body that is not JSON stops the check at once, whereas JSON that read_manifest refuses
    // moves on to the next endpoint.
    if (json.is_discarded()) return std::unexpected(fail("manifest is not JSON"));
    auto manifest = read_manifest(json);
    if (!manifest) {
      remembered = manifest.error();
      continue;
    }
    // Needed because the test after the loop reports a remembered failure before it looks at
    // `found`; without the reset, one dead endpoint would hide a good answer from the next.
    remembered.reset();
    found.emplace(std::move(*manifest), std::move(json));
    break;
  }
  if (remembered) return std::unexpected(*remembered);
  if (!found) return std::unexpected(fail("no release found"));

  auto& [manifest, json] = *found;
  // An equal version also counts as not newer. This runs before choose_download, so an up-to-date
  // program gets no error when the manifest lacks its platform.
  if (compare_versions(manifest.version, updater.current_version) <= 0) {
    return std::optional<AvailableUpdate>{};
  }
  auto download = choose_download(manifest, updater.platform);
  if (!download) return std::unexpected(download.error());
  return std::optional<AvailableUpdate>{AvailableUpdate{
      .version = manifest.version.text(),
      .current_version = updater.current_version.text(),
      .notes = manifest.notes,
      .pub_date = manifest.pub_date,
      .download_url = download->url,
      .signature = download->signature,
      .manifest = std::move(json),
      .updater = updater,
  }};
}

}  // namespace quillon::update
