#pragma once
// The window's end of the channel that the web processes' navigation guard
// (extension/navigation_guard.cpp) asks on: one line "{page id} {address}",
// one byte back, '1' when the address may load in that page's main frame;
// a line "{page id}" alone, answered '1', tells the window that the guard is
// loaded in the web process of that page. Asking has no effect of its own;
// the judge must not hand anything on.
//
// The channel lives in a private folder beside the one module the web
// processes may load: the socket's folder is the only one they may write to,
// the module's folder holds a link to the guard and nothing else.

#include <glib.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace quillon::shell::webkitgtk {

class GuardChannel {
 public:
  using Judge = std::function<bool(guint64 page, const std::string& address)>;
  using Guarded = std::function<void(guint64 page)>;

  // Listens on a socket in a fresh private folder, served on the UI thread;
  // `module` is the guard's file, linked into the module folder.
  static std::expected<std::unique_ptr<GuardChannel>, std::string> open(
      Judge judge, Guarded guarded, const std::filesystem::path& module);
  ~GuardChannel();
  GuardChannel(const GuardChannel&) = delete;
  GuardChannel& operator=(const GuardChannel&) = delete;

  // For the web processes' sandbox: the socket's folder (written to) and the
  // module's folder (read only), which is also their extensions folder.
  const std::string& socket_folder() const { return socket_folder_; }
  const std::string& module_folder() const { return module_folder_; }
  const std::string& path() const { return path_; }
  // Removes the socket, the link and the folders; also on destruction. Safe
  // from any thread: it only unlinks names fixed when the channel opened.
  void remove_files() const;
  // Makes them again under the same names, with a new socket listening, for a
  // program that goes on after all: web processes started later still find
  // the guard and its channel. Safe from any thread; the new socket is served
  // from the UI thread.
  void restore_files();

 private:
  struct Connection;
  GuardChannel() = default;
  // The socket's and the module's folders and the module's link.
  bool make_inner_files() const;
  static gboolean on_accept(gint fd, GIOCondition, gpointer data);
  static gboolean on_readable(gint fd, GIOCondition condition, gpointer data);

  Judge judge_;
  Guarded guarded_;
  std::string folder_;
  std::string socket_folder_;
  std::string module_folder_;
  std::string module_;
  std::string module_link_;
  std::string path_;
  int listener_ = -1;
  guint listen_source_ = 0;
  std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace quillon::shell::webkitgtk
