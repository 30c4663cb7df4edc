#include "context/grants.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quillon::context {
namespace {

constexpr std::string_view local_page = "quillon://localhost/pos/index.html";
constexpr std::string_view hosted_origin = "http://localhost:3000";

const std::set<std::string_view> hosted_commands = {
    "list_printers", "printer_settings", "save_printer_settings",
    "print_receipt", "open_cash_drawer", "store_get",
    "store_set",     "store_set_many",   "store_delete",
    "store_all",     "store_keys"};

CommandAuthority after_set_up() {
  CommandAuthority authority = CommandAuthority::compiled();
  EXPECT_TRUE(authority.add_capability(hosted_app_capability(*base::Url::parse(hosted_origin)))
                  .has_value());
  return authority;
}

TEST(Permissions, TwoForEachOwnCommand) {
  const std::vector<Permission>& permissions = own_permissions();
  ASSERT_EQ(permissions.size(), 28u);
  struct Row {
    std::string_view command, allow, deny;
  };
  const Row rows[] = {
      {"check_update", "allow-check-update", "deny-check-update"},
      {"hosted_url", "allow-hosted-url", "deny-hosted-url"},
      {"install_update", "allow-install-update", "deny-install-update"},
      {"list_printers", "allow-list-printers", "deny-list-printers"},
      {"open_cash_drawer", "allow-open-cash-drawer", "deny-open-cash-drawer"},
      {"print_receipt", "allow-print-receipt", "deny-print-receipt"},
      {"printer_settings", "allow-printer-settings", "deny-printer-settings"},
      {"save_printer_settings", "allow-save-printer-settings", "deny-save-printer-settings"},
      {"store_all", "allow-store-all", "deny-store-all"},
      {"store_delete", "allow-store-delete", "deny-store-delete"},
      {"store_get", "allow-store-get", "deny-store-get"},
      {"store_keys", "allow-store-keys", "deny-store-keys"},
      {"store_set", "allow-store-set", "deny-store-set"},
      {"store_set_many", "allow-store-set-many", "deny-store-set-many"},
  };
  for (const Row& row : rows) {
    const Permission* allow = find_permission(row.allow);
    const Permission* deny = find_permission(row.deny);
    ASSERT_NE(allow, nullptr) << row.allow;
    ASSERT_NE(deny, nullptr) << row.deny;
    EXPECT_EQ(allow->allow, std::vector<std::string>{std::string(row.command)});
    EXPECT_TRUE(allow->deny.empty());
    EXPECT_TRUE(deny->allow.empty());
    EXPECT_EQ(deny->deny, std::vector<std::string>{std::string(row.command)});
  }
  EXPECT_EQ(find_permission("allow-open-url"), nullptr);
}

TEST(Grants, CompiledGrantsCoverOwnCommandsAndTheShellDefaultSet) {
  const CommandAuthority authority = CommandAuthority::compiled();
  std::size_t shell_commands = 0;
  for (const ShellArea& area : shell_default_command_set()) shell_commands += area.commands.size();
  EXPECT_EQ(shell_commands, 97u);
  EXPECT_EQ(authority.grants().size(), 111u);
  EXPECT_TRUE(authority.denials().empty());
  for (const auto& [command, entries] : authority.grants()) {
    ASSERT_EQ(entries.size(), 1u) << command;
    EXPECT_EQ(entries[0].context, ExecutionContext::local);
    EXPECT_EQ(entries[0].windows, std::vector<std::string>{"main"});
    EXPECT_TRUE(entries[0].webviews.empty());
  }
}

TEST(Grants, WhoHoldsWhichCommandAfterSetUp) {
  const CommandAuthority authority = after_set_up();
  for (std::string_view command : own_commands) {
    const bool hosted = hosted_commands.contains(command);
    EXPECT_TRUE(authority.allows(command, "main", local_page)) << command;
    EXPECT_EQ(authority.allows(command, "main", "http://localhost:3000/pos"), hosted) << command;
    EXPECT_EQ(authority.allows(command, "main", "http://localhost:3000/"), hosted) << command;
    // Another window holds nothing, local or hosted.
    EXPECT_FALSE(authority.allows(command, "second", local_page)) << command;
    EXPECT_FALSE(authority.allows(command, "second", "http://localhost:3000/pos")) << command;
    // Other origins hold nothing.
    for (std::string_view other :
         {"https://evil.example/", "http://localhost:3000.evil.example/", "http://localhost:30001/",
          "https://localhost:3000/", "http://localhost/", "http://localhost:3000@evil.example/",
          "quillon://localhost.evil/", "quillon://localhost:1/", "http://quillon.localhost/",
          "http://quillon.localhost:8080/pos", "about:blank", ""}) {
      EXPECT_FALSE(authority.allows(command, "main", other)) << command << " " << other;
    }
  }
  for (const ShellArea& area : shell_default_command_set()) {
    for (std::string_view command : area.commands) {
      EXPECT_TRUE(authority.allows(command, "main", local_page)) << command;
      EXPECT_FALSE(authority.allows(command, "main", "http://localhost:3000/pos")) << command;
    }
  }
}

TEST(Grants, NoPageHoldsTheOpenerTheUpdaterOrOtherShellCommands) {
  const CommandAuthority authority = after_set_up();
  std::vector<std::string_view> refused(opener_commands().begin(), opener_commands().end());
  refused.insert(refused.end(), updater_commands().begin(), updater_commands().end());
  for (std::string_view command : {"window.set_title", "window.close", "app.exit", "app.hide",
                                   "app.show", "store_get_all", ""}) {
    refused.push_back(command);
  }
  for (std::string_view command : refused) {
    EXPECT_FALSE(authority.allows(command, "main", local_page)) << command;
    EXPECT_FALSE(authority.allows(command, "main", "http://localhost:3000/")) << command;
  }
}

TEST(Grants, HostedCapabilityAsTheSetUpStepAddsIt) {
  const Capability capability =
      hosted_app_capability(*base::Url::parse("https://app.example.ng:8443"));
  EXPECT_EQ(capability.identifier, "hosted-app");
  EXPECT_EQ(capability.description, "");
  EXPECT_EQ(capability.remote_urls, std::vector<std::string>{"https://app.example.ng:8443/*"});
  EXPECT_TRUE(capability.local);
  EXPECT_EQ(capability.windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(capability.webviews.empty());
  EXPECT_EQ(
      capability.permissions,
      (std::vector<std::string>{
          "allow-list-printers", "allow-printer-settings", "allow-save-printer-settings",
          "allow-print-receipt", "allow-open-cash-drawer", "allow-store-get", "allow-store-set",
          "allow-store-set-many", "allow-store-delete", "allow-store-all", "allow-store-keys"}));
}

TEST(Grants, RefusedCapabilitiesLeaveTheGrantsAsTheyWere) {
  CommandAuthority authority = CommandAuthority::compiled();
  Capability unknown = hosted_app_capability(*base::Url::parse(hosted_origin));
  unknown.permissions.push_back("allow-open-url");
  EXPECT_FALSE(authority.add_capability(unknown).has_value());
  Capability bad_pattern = hosted_app_capability(*base::Url::parse(hosted_origin));
  bad_pattern.remote_urls = {"not a pattern"};
  EXPECT_FALSE(authority.add_capability(bad_pattern).has_value());
  EXPECT_FALSE(authority.allows("store_get", "main", "http://localhost:3000/"));
  EXPECT_EQ(authority.grants().at("store_get").size(), 1u);
}

TEST(Grants, DenyPermissionsOutweighGrants) {
  CommandAuthority authority = after_set_up();
  Capability deny;
  deny.identifier = "no-drawer";
  deny.remote_urls = {"http://localhost:3000/*"};
  deny.local = false;
  deny.windows = {"main"};
  deny.permissions = {"deny-open-cash-drawer"};
  ASSERT_TRUE(authority.add_capability(deny).has_value());
  EXPECT_FALSE(authority.allows("open_cash_drawer", "main", "http://localhost:3000/pos"));
  EXPECT_TRUE(authority.allows("open_cash_drawer", "main", local_page));
}

TEST(Matching, LocalPagesAndGlobs) {
  struct Case {
    std::string_view url;
    bool local;
  };
  const Case pages[] = {
      {"quillon://localhost/", true},          {"quillon://localhost", true},
      {"quillon://localhost/pos", true},       {"http://quillon.localhost/index.html", false},
      {"quillon://localhost:8080/", false},    {"QUILLON://LOCALHOST/x", false},
      {"quillon://localhost.evil/", false},    {"quillon://localhostx/", false},
      {"https://quillon.localhost/", false},   {"http://localhost:3000/", false},
      {"quillon://user@localhost/", false},    {"http://quillon.localhost:8080/", false},
      {"HTTP://QUILLON.localhost:80/", false},
  };
  for (const Case& c : pages) {
    auto url = base::Url::parse(c.url);
    ASSERT_TRUE(url.has_value()) << c.url;
    EXPECT_EQ(is_local_page(*url), c.local) << c.url;
  }

  struct Glob {
    std::string_view pattern, text;
    bool match;
  };
  const Glob globs[] = {
      {"main", "main", true},
      {"main", "mainx", false},
      {"*", "", true},
      {"a*c", "abbbc", true},
      {"a*c", "abbbd", false},
      {"https://h/*", "https://h/", true},
      {"https://h/*", "https://h", false},
      {"https://h/*", "https://h.x/", false},
      {"*a*b", "xaab", true},
      {"**", "anything", true},
  };
  for (const Glob& g : globs) EXPECT_EQ(glob_match(g.pattern, g.text), g.match) << g.pattern;
}

}  // namespace
}  // namespace quillon::context
