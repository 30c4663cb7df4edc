// Identity, the pages' security policy and the updater settings: constants of
// the build, assembled here.
#include "context/configuration.hpp"

#include <array>
#include <string>

#include "build_settings.hpp"
#include "context_deployment.hpp"

namespace quillon::context {
namespace {

constexpr AppIdentity identity{
    .product_name = "Quillon",
    .version = build::version,
    .identifier = "com.quillon.desktop",
    .package_name = "quillon-desktop",
    .description =
        "Quillon for pharmacy PCs: the hosted pharmacy app, with the till offline (back-end Z819)",
    .authors = "",
};

constexpr std::array<std::string_view, 1> protected_directives = {"style-src"};

// The command bridge here talks through script messages, not a scheme or a
// loopback HTTP origin, so connect-src names neither.
std::string build_policy() {
  std::string policy =
      "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' "
      "'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'";
  for (std::string_view source :
       {deployment::hosted_origin, deployment::hosted_staging_origin,
        std::string_view("http://localhost:3000"), deployment::api_origin,
        deployment::api_staging_origin, std::string_view("http://localhost:3001")}) {
    policy += ' ';
    policy += source;
  }
  return policy;
}

}  // namespace

const AppIdentity& app_identity() { return identity; }

std::string_view content_security_policy() {
  static const std::string policy = build_policy();
  return policy;
}

std::span<const std::string_view> protected_csp_directives() { return protected_directives; }

UpdaterSettings updater_settings() {
  UpdaterSettings settings;
  settings.endpoints.push_back(std::string(deployment::update_origin) +
                               "/desktop/{{target}}/latest.json");
  settings.pubkey = std::string(deployment::update_pubkey);
  settings.install_mode = InstallMode::passive;
  return settings;
}

}  // namespace quillon::context
