// Any command name with any payload (JSON nested up to the bridge's limit, or
// raw bytes) through dispatch_command, the way the shell hands a page's call
// over: a call it takes is answered exactly once, with valid JSON text.
//
// The printing commands would reach whatever address or printer the input
// names, so the harness first moves into a network namespace of its own (only
// a loopback that is down) and points CUPS at a server that does not exist.
#include <fuzzer/FuzzedDataProvider.h>
#include <sched.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "base/json_depth.hpp"
#include "base/url.hpp"
#include "commands/commands.hpp"
#include "platform/files.hpp"
#include "require.hpp"
#include "shell/app_handle.hpp"
#include "store/store.hpp"

namespace {

using nlohmann::json;

std::filesystem::path g_folder;
std::shared_ptr<quillon::shell::AppHandle> g_app;

void remove_folder() { std::filesystem::remove_all(g_folder); }

json nest(json value, std::size_t depth, bool objects) {
  for (std::size_t i = 0; i < depth; ++i) {
    if (objects) {
      json wrapper = json::object();
      wrapper["settings"] = std::move(value);
      value = std::move(wrapper);
    } else {
      value = json::array({std::move(value)});
    }
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Still one thread here: a new user namespace is allowed too.
  if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
    std::perror("dispatch_fuzz: no network namespace of its own");
    std::abort();
  }
  setenv("CUPS_SERVER", "/nonexistent/quillon-fuzz/cups.sock", 1);
  // The store on tmpfs where there is one: on disk, SQLite's syncs hold the
  // harness to about a hundred inputs a second.
  std::error_code error;
  const std::filesystem::path shm = "/dev/shm";
  const auto base =
      std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
  auto folder = quillon::platform::make_unique_folder(base, "qln-dispatch-fuzz-");
  if (!folder) std::abort();
  g_folder = *folder;
  std::atexit(remove_folder);
  auto store = quillon::store::open_store(g_folder / "offline.sqlite3");
  if (!store) std::abort();
  g_app = std::make_shared<quillon::shell::AppHandle>(
      quillon::shell::AppHandle::Folders{[] { return std::optional(g_folder); },
                                         [] { return std::optional(g_folder); },
                                         [] { return std::optional(g_folder); }},
      [](int) { std::abort(); });
  g_app->manage(std::make_shared<quillon::store::OfflineStore>(std::move(*store)));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::string name = input.ConsumeRandomLengthString(32);
  const bool raw = input.ConsumeBool();
  const bool objects = input.ConsumeBool();
  // Around the depth limit; one rare value nests far deeper than an input of
  // libFuzzer's default length can spell, deep enough to exhaust a stack.
  const auto depth_byte = input.ConsumeIntegral<std::uint16_t>();
  const std::size_t depth = depth_byte == 0xffff ? 100'000 : depth_byte % 257;
  quillon::shell::Payload payload;
  if (raw) {
    payload = input.ConsumeRemainingBytes<std::uint8_t>();
  } else {
    json value = json::parse(input.ConsumeRemainingBytesAsString(), nullptr, false);
    if (value.is_discarded()) return -1;
    value = nest(std::move(value), depth, objects);
    // The bridge refuses, unread, what nests deeper than the program writes.
    if (!quillon::base::json_within_depth(value)) return -1;
    payload = std::move(value);
  }

  struct Answers {
    int count = 0;
    std::promise<quillon::shell::AnswerText> first;
  };
  auto answers = std::make_shared<Answers>();
  quillon::shell::Responder responder([answers](bool, quillon::shell::AnswerText text) {
    if (answers->count++ == 0) answers->first.set_value(std::move(text));
  });
  auto answered = answers->first.get_future();
  const bool taken = quillon::commands::dispatch_command(
      quillon::shell::CommandCall{std::move(name),
                                  std::move(payload),
                                  {"main", *quillon::base::Url::parse("quillon://localhost/")},
                                  responder,
                                  g_app});
  if (!taken) {
    QLN_REQUIRE(!responder.answered());
    return 0;
  }
  // The async commands answer from another thread; a minute is a hang.
  QLN_REQUIRE(answered.wait_for(std::chrono::minutes(1)) == std::future_status::ready);
  QLN_REQUIRE(json::accept(answered.get().json));
  return 0;
}
