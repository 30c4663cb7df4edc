/*
 * Downloads the release that check_for_update found and returns its bytes only after
 * verify_update_signature has accepted them.
 */
#include "update/fetch.hpp"

#include "update/check.hpp"
#include "update/http.hpp"
#include "update/result.hpp"
#include "update/signature.hpp"

namespace quillon::update {

Result<std::vector<std::uint8_t>> fetch_update(const AvailableUpdate& update) {
  // Plain http is fetched too: the signature decides, not the transport.
  auto response = http::get(update.download_url, "application/octet-stream", update.updater.ca_file,
                            update.updater.bounds);
  if (!response) return std::unexpected(response.error());
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(Failure{"download answered " + std::to_string(response->status)});
  }
  // The version is passed along with the bytes, signature and key. On failure the body is dropped
  // with the response.
  auto verified = verify_update_signature(response->body, update.signature,
                                          update.updater.settings.pubkey, update.version);
  if (!verified) return std::unexpected(verified.error());
  // The body is a member of a local result, so without the move it would be copied.
  return std::move(response->body);
}

}  // namespace quillon::update
