// Assembling the context once per run, on start-up's context thread.
#include "context/app_context.hpp"

#include <new>

#include "context/assets.hpp"
#include "context/configuration.hpp"
#include "context/grants.hpp"
#include "context/window_icon.hpp"

namespace quillon::context {

// Fills one AppContext from the compiled-in settings, the given asset table, the window icon and
// the compile-time grants, and turns a standard exception into a StartupError, so the caller gets
// either a whole context or a reason.
std::expected<AppContext, base::StartupError> build_app_context(AssetTable table) {
  try {
    AppContext context;
    context.config.identity = app_identity();
    context.config.content_security_policy = std::string(content_security_policy());
    for (std::string_view name : protected_csp_directives()) {
      context.config.protected_csp_directives.emplace_back(name);
    }
    context.config.updater = updater_settings();
    context.assets = AssetProvider(table);
    context.default_icon = load_default_window_icon();
    context.authority = CommandAuthority::compiled();
    return context;
  } catch (const std::bad_alloc&) {
    // Has to stand before the std::exception handler: bad_alloc derives from it and would be
    // caught there first.
    return std::unexpected(base::StartupError("out of memory"));
  } catch (const std::exception& e) {
    return std::unexpected(base::StartupError(e.what()));
  }
}

}  // namespace quillon::context
