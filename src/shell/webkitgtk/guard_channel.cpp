/*
 * Answers the web processes' navigation questions on a Unix socket in a private folder. open()
 * makes the folder, the module's link and the socket and puts the listener on the main loop;
 * on_accept gives a peer its Connection, and on_readable cuts the bytes into lines and sends back
 * one byte a line, as the two callbacks decide. The channel owns its connections and they point
 * back to it, so none may outlive it. restore_files() listens anew under the old names and swaps
 * the listener in on the UI thread.
 */
#include "shell/webkitgtk/guard_channel.hpp"

#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "shell/webkitgtk/glib_handles.hpp"

namespace quillon::shell::webkitgtk {

struct GuardChannel::Connection {
  GuardChannel* channel = nullptr;
  int fd = -1;
  guint source = 0;
  std::string pending;  // bytes of a line not yet complete

  // The source goes before the descriptor: the main loop would otherwise go on polling a closed
  // number, which a newly opened file may already have.
  ~Connection() {
    if (source) g_source_remove(source);
    if (fd >= 0) ::close(fd);
  }
};

namespace {

// A socket listening on `path`, or -1.
int listen_on(const std::string& path) {
  sockaddr_un address{};
  // The name and its closing zero must both fit: of the 108 bytes Linux has here, 107 characters
  // pass and 108 do not.
  if (path.size() >= sizeof(address.sun_path)) return -1;
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 16) != 0) {
    ::close(listener);
    return -1;
  }
  return listener;
}

// A folder of our own inside our own folder: one that is there already will do.
bool make_folder(const std::string& folder) {
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

// Whichever step fails, the early return destroys the channel, and its destructor removes what was
// made so far. That is why the names are stored before the inner files are made.
std::expected<std::unique_ptr<GuardChannel>, std::string> GuardChannel::open(
    Judge judge, Guarded guarded, const std::filesystem::path& module) {
  std::unique_ptr<GuardChannel> channel(new GuardChannel);
  channel->judge_ = std::move(judge);
  channel->guarded_ = std::move(guarded);
  // A folder only this user can enter; the runtime folder is emptied at logout.
  const char* runtime = g_get_user_runtime_dir();
  const std::string pattern =
      std::string(runtime && *runtime ? runtime : g_get_tmp_dir()) + "/quillon-XXXXXX";
  // g_mkdtemp_full writes the final name over the X's, so it needs a buffer it may change.
  GCharPtr folder(g_strdup(pattern.c_str()));
  if (!g_mkdtemp_full(folder.get(), 0700))
    return std::unexpected("the navigation guard has no folder");
  channel->folder_ = folder.get();
  channel->socket_folder_ = channel->folder_ + "/channel";
  channel->module_folder_ = channel->folder_ + "/extension";
  channel->path_ = channel->socket_folder_ + "/navigation";
  // The web processes load every module of their extensions folder: this one
  // holds the program's own and nothing else.
  channel->module_ = module.string();
  channel->module_link_ = channel->module_folder_ + "/" + module.filename().string();
  if (!channel->make_inner_files()) return std::unexpected("the navigation guard has no folder");
  if (channel->path_.size() >= sizeof(sockaddr_un::sun_path))
    return std::unexpected("the navigation guard's folder name is too long");
  channel->listener_ = listen_on(channel->path_);
  if (channel->listener_ < 0) return std::unexpected("the navigation guard cannot listen");
  // The raw pointer stays good when the caller moves the unique_ptr: the channel itself does not
  // move.
  channel->listen_source_ = g_unix_fd_add(channel->listener_, G_IO_IN, on_accept, channel.get());
  return channel;
}

bool GuardChannel::make_inner_files() const {
  if (!make_folder(socket_folder_) || !make_folder(module_folder_)) return false;
  // The link holds the path as given: a relative one would be looked up from the module folder,
  // not from the working folder.
  return ::symlink(module_.c_str(), module_link_.c_str()) == 0 || errno == EEXIST;
}

void GuardChannel::restore_files() {
  // The same top folder again, and only if it is still ours: a name taken by
  // someone else in the meantime is left alone.
  if (::mkdir(folder_.c_str(), 0700) != 0) {
    // lstat, so that a link under our name is not followed to a folder elsewhere. Any right for
    // group or others rules the folder out: 0700 passes, 0750 leaves 050 and does not.
    struct stat found {};
    if (errno != EEXIST || ::lstat(folder_.c_str(), &found) != 0 || !S_ISDIR(found.st_mode) ||
        found.st_uid != ::geteuid() || (found.st_mode & 077) != 0)
      return;
  }
  if (!make_inner_files()) return;
  ::unlink(path_.c_str());
  // bind() refuses a name that exists, hence the unlink just before.
  const int listener = listen_on(path_);
  if (listener < 0) return;
  // The old socket's name is gone; connections already made on it stay.
  on_ui_thread([this, listener] {
    // Only the swap waits for the UI thread, where the listener and its source are used.
    if (listen_source_) g_source_remove(listen_source_);
    if (listener_ >= 0) ::close(listener_);
    listener_ = listener;
    listen_source_ = g_unix_fd_add(listener_, G_IO_IN, on_accept, this);
  });
}

GuardChannel::~GuardChannel() {
  connections_.clear();
  if (listen_source_) g_source_remove(listen_source_);
  if (listener_ >= 0) ::close(listener_);
  remove_files();
}

void GuardChannel::remove_files() const {
  for (const std::string* file : {&path_, &module_link_})
    if (!file->empty()) ::unlink(file->c_str());
  // rmdir takes empty folders only: files first, then the inner folders, the top one last.
  for (const std::string* folder : {&socket_folder_, &module_folder_, &folder_})
    if (!folder->empty()) ::rmdir(folder->c_str());
}

gboolean GuardChannel::on_accept(gint fd, GIOCondition, gpointer data) {
  auto* channel = static_cast<GuardChannel*>(data);
  const int accepted = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (accepted < 0) return G_SOURCE_CONTINUE;
  auto connection = std::make_unique<Connection>();
  connection->channel = channel;
  connection->fd = accepted;
  connection->source =
      g_unix_fd_add(accepted, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable,
                    connection.get());
  channel->connections_.push_back(std::move(connection));
  return G_SOURCE_CONTINUE;
}

gboolean GuardChannel::on_readable(gint fd, GIOCondition, gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  auto* channel = connection->channel;
  char buffer[4096];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  bool open = n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
  if (n > 0) connection->pending.append(buffer, static_cast<std::size_t>(n));
  // One read may bring several lines or a part of one: of "7\n8 a", page 7 is answered and "8 a"
  // waits for its line end.
  for (std::size_t end; open && (end = connection->pending.find('\n')) != std::string::npos;) {
    const std::string line = connection->pending.substr(0, end);
    connection->pending.erase(0, end + 1);
    guint64 page = 0;
    const auto space = line.find(' ');
    const auto number_end = line.data() + std::min(space, line.size());
    // The number must fill everything before the space, or the whole line when there is none. "42"
    // alone reports page 42; "42x" and an empty line get '0', and neither callback hears of them.
    const auto [rest, error] = std::from_chars(line.data(), number_end, page);
    const bool read = error == std::errc() && rest == number_end;
    char answer = '0';
    if (read && space == std::string::npos) {
      channel->guarded_(page);
      answer = '1';
    } else if (read) {
      answer = channel->judge_(page, line.substr(space + 1)) ? '1' : '0';
    }
    // MSG_NOSIGNAL turns a peer that has gone into a failed send; a SIGPIPE would end the program.
    open = ::send(fd, &answer, 1, MSG_NOSIGNAL) == 1;
  }
  // A line no address needs: the peer is not the guard.
  if (connection->pending.size() > 64 * 1024) open = false;
  if (open) return G_SOURCE_CONTINUE;
  connection->source = 0;  // removed by returning G_SOURCE_REMOVE
  channel->connections_.remove_if([connection](const auto& c) { return c.get() == connection; });
  return G_SOURCE_REMOVE;
}

}  // namespace quillon::shell::webkitgtk
