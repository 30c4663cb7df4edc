/*
 * Declares a yes-or-no test of whether text is UTF-8.
 */
#pragma once
#include <string_view>

namespace quillon::update {
bool is_utf8(std::string_view text);
}
