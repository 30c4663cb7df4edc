// Any request path under the local origin: the answer is one of the compiled-in
// assets, by a key of the table, or "not found".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "context/assets.hpp"
#include "context/configuration.hpp"
#include "context/serving.hpp"
#include "require.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon::context;
  static const AssetProvider assets(compiled_asset_table());
  const auto served =
      serve_local_request(assets, content_security_policy(), protected_csp_directives(),
                          std::string_view(reinterpret_cast<const char*>(data), size));
  QLN_REQUIRE(served.status == 200 || served.status == 404);
  if (served.status == 200) {
    QLN_REQUIRE(find_asset(assets.table(), served.served_path) != nullptr);
    QLN_REQUIRE(served.content_security_policy.has_value() ==
                served.served_path.ends_with(".html"));
  }
  (void)served.headers();
  return 0;
}
