#pragma once
// How the updater fails: a cause for diagnostics only; the commands drop it.

#include <expected>
#include <string>

namespace quillon::update {

struct Failure {
  std::string cause;
};

template <class T>
using Result = std::expected<T, Failure>;

}  // namespace quillon::update
