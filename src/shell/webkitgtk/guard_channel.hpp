#pragma once
// The window's end of the channel that the web processes' navigation guard
// (extension/navigation_guard.cpp) asks on: one line "{page id} {address}",
// one byte back, '1' when the address may load in that page's main frame.
// Asking has no effect of its own; the judge must not hand anything on.

#include <glib.h>

#include <expected>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace quillon::shell::webkitgtk {

class GuardChannel {
 public:
  using Judge = std::function<bool(guint64 page, const std::string& address)>;

  // Listens on a socket in a fresh private folder, served on the UI thread.
  static std::expected<std::unique_ptr<GuardChannel>, std::string> open(Judge judge);
  ~GuardChannel();
  GuardChannel(const GuardChannel&) = delete;
  GuardChannel& operator=(const GuardChannel&) = delete;

  const std::string& folder() const { return folder_; }  // for the web processes' sandbox
  const std::string& path() const { return path_; }
  // Removes the socket and its folder; also on destruction.
  void remove_files() const;

 private:
  struct Connection;
  GuardChannel() = default;
  static gboolean on_accept(gint fd, GIOCondition, gpointer data);
  static gboolean on_readable(gint fd, GIOCondition condition, gpointer data);

  Judge judge_;
  std::string folder_;
  std::string path_;
  int listener_ = -1;
  guint listen_source_ = 0;
  std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace quillon::shell::webkitgtk
