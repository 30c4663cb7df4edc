/*
 * Turns printer settings into JSON text and back. Text goes through parse_printer_settings, which
 * counts keys while the JSON reader runs, hands the parsed value to read_printer_settings_value
 * for the field rules, and then uses its counts to refuse repeats. A value that is already parsed
 * enters at read_printer_settings_value directly. Both writers format the one list that members()
 * builds, so the compact and the indented form cannot differ in fields or order.
 */
#include "printer/settings.hpp"

#include <map>

namespace quillon::printer {

namespace {

using nlohmann::json;
using Refusal = std::unexpected<std::string>;

std::string need(std::string_view key) { return "missing field \"" + std::string(key) + "\""; }

// The JSON reader stores non-negative integers as unsigned, so parsed text takes the first branch.
// A negative number, a fraction, 9100.0 (a float to the reader) and a string all give none.
std::optional<std::uint64_t> whole_number(const json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // Values built in code are signed.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return v.get<std::uint64_t>();
  return std::nullopt;
}

// Takes the width as a string, "80", or as an object with that one key and a null value,
// {"80":null}. The number 80 is neither and is refused.
std::expected<PaperWidth, std::string> read_paper(const json& v) {
  std::string text;
  if (v.is_string()) {
    text = v.get<std::string>();
  } else if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) {
    // The key goes through the same comparison as a plain string, so {"70":null} is refused as an
    // unknown width, not as a wrong type.
    text = v.begin().key();
  } else {
    return Refusal("\"paperWidth\" must be \"58\" or \"80\"");
  }
  if (text == "58") return PaperWidth::Mm58;
  if (text == "80") return PaperWidth::Mm80;
  return Refusal("unknown paper width \"" + text + "\", expected \"58\" or \"80\"");
}

enum class Tag { System, Network };

// Takes the variant by its exact lower-case name or by its index, 0 or 1. An unknown name is
// quoted back in the refusal; any other value, such as 2 or null, gets the general message at the
// end.
std::expected<Tag, std::string> read_tag(const json& v) {
  if (v.is_string()) {
    const auto& text = v.get_ref<const std::string&>();
    if (text == "system") return Tag::System;
    if (text == "network") return Tag::Network;
    return Refusal("unknown connection \"" + text + "\", expected \"system\" or \"network\"");
  }
  if (auto n = whole_number(v)) {
    if (*n == 0) return Tag::System;
    if (*n == 1) return Tag::Network;
  }
  return Refusal("\"connection\" must be \"system\" or \"network\"");
}

// The keys of the chosen variant, in field order.
std::vector<std::string_view> variant_keys(Tag tag) {
  if (tag == Tag::System) return {"printerName"};
  return {"host", "port"};
}

// The text must be UTF-8: dump() with its default error handler throws on anything else.
std::string quoted(const std::string& text) {
  // nlohmann escapes exactly the quotation mark, the reverse solidus and the
  // characters below U+0020 (short forms where they exist, \u00xx otherwise),
  // and writes everything else as UTF-8.
  return json(text).dump();
}

// Pairs each field's name with its value already written as JSON, in the order of the output. The
// connection's own fields lie flat beside the others, not in a nested object, which is where
// read_printer_settings_value looks for them.
std::vector<std::pair<std::string_view, std::string>> members(const PrinterSettings& s) {
  std::vector<std::pair<std::string_view, std::string>> out;
  if (const auto* system = std::get_if<Connection::System>(&s.connection.value)) {
    out.emplace_back("connection", "\"system\"");
    out.emplace_back("printerName", quoted(system->printerName));
  } else {
    const auto& network = std::get<Connection::Network>(s.connection.value);
    out.emplace_back("connection", "\"network\"");
    out.emplace_back("host", quoted(network.host));
    out.emplace_back("port", std::to_string(network.port));
  }
  out.emplace_back("paperWidth", s.paperWidth == PaperWidth::Mm58 ? "\"58\"" : "\"80\"");
  out.emplace_back("cashDrawer", s.cashDrawer ? "true" : "false");
  return out;
}

}  // namespace

// Members it does not look up are ignored, among them the fields of the variant that was not
// chosen. Only cashDrawer may be absent, and then stays false; a null there is refused like any
// other non-boolean.
std::expected<PrinterSettings, std::string> read_printer_settings_value(const json& value) {
  if (!value.is_object()) return Refusal("printer settings must be an object");
  PrinterSettings settings;

  // One refusal, in this order: bad paper or drawer value, missing paper,
  // missing or bad tag, then the variant's fields.
  const auto paper = value.find("paperWidth");
  // The outer optional tells an absent width from one that was read, so that its absence can be
  // reported after the drawer's check while a bad width is refused at once.
  std::optional<std::expected<PaperWidth, std::string>> paper_read;
  if (paper != value.end()) {
    paper_read = read_paper(*paper);
    if (!*paper_read) return Refusal(paper_read->error());
  }
  if (auto drawer = value.find("cashDrawer"); drawer != value.end()) {
    if (!drawer->is_boolean()) return Refusal("\"cashDrawer\" must be true or false");
    settings.cashDrawer = drawer->get<bool>();
  }
  if (!paper_read) return Refusal(need("paperWidth"));
  settings.paperWidth = **paper_read;

  const auto tag_value = value.find("connection");
  if (tag_value == value.end()) return Refusal(need("connection"));
  const auto tag = read_tag(*tag_value);
  if (!tag) return Refusal(tag.error());

  if (*tag == Tag::System) {
    const auto name = value.find("printerName");
    if (name == value.end()) return Refusal(need("printerName"));
    if (!name->is_string()) return Refusal("\"printerName\" must be a string");
    settings.connection.value = Connection::System{name->get<std::string>()};
  } else {
    const auto host = value.find("host");
    if (host == value.end()) return Refusal(need("host"));
    if (!host->is_string()) return Refusal("\"host\" must be a string");
    const auto port = value.find("port");
    if (port == value.end()) return Refusal(need("port"));
    const auto number = whole_number(*port);
    // The range is checked before the cast to 16 bits, which would turn 65536 into 0. Port 0
    // itself passes here; validate_connection refuses it.
    if (!number || *number > 65535)
      return Refusal("\"port\" must be a whole number from 0 to 65535");
    settings.connection.value =
        Connection::Network{host->get<std::string>(), static_cast<std::uint16_t>(*number)};
  }
  return settings;
}

// The field rules run before the repeat check because the chosen variant decides which keys count:
// with a system connection two "printerName" members are refused, while two "port" members pass.
std::expected<PrinterSettings, std::string> parse_printer_settings(std::string_view text) {
  // The JSON reader would skip a byte-order mark; the file format has none.
  if (text.starts_with("\xEF\xBB\xBF")) return Refusal("byte-order mark before the object");

  // Counts the top-level keys, and the members of each object nested directly
  // under a top-level key, since the reader keeps only the last of a repeat.
  struct Frame {
    std::map<std::string, int> keys;
    std::string last_key;
  };
  // A stack with one frame for each object still open; arrays add none.
  std::vector<Frame> frames;
  std::map<std::string, int> top_keys;
  std::map<std::string, std::size_t> nested_members;
  // Only watches: it returns true for every event, so the reader keeps all it parses.
  auto track = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        frames.emplace_back();
        break;
      case json::parse_event_t::key:
        if (!frames.empty()) {
          frames.back().last_key = parsed.get<std::string>();
          ++frames.back().keys[frames.back().last_key];
        }
        break;
      case json::parse_event_t::object_end:
        // The closing object's frame is still on the stack here, so size 1 means the top-level
        // object and size 2 one directly inside it, whose key is the last one seen in frames[0].
        // For {"paperWidth":{"80":null,"80":null}} the inner frame holds "80" twice and
        // nested_members["paperWidth"] becomes 2.
        if (frames.size() == 1) {
          top_keys = frames.back().keys;
        } else if (frames.size() == 2) {
          std::size_t count = 0;
          for (const auto& [key, n] : frames.back().keys) count += static_cast<std::size_t>(n);
          nested_members[frames[0].last_key] = count;
        }
        frames.pop_back();
        break;
      default:
        break;
    }
    return true;
  };
  // With exceptions off, a syntax error, text after the document or bad UTF-8 gives a discarded
  // value instead of a throw.
  const json value = json::parse(text.begin(), text.end(), track, /*allow_exceptions=*/false);
  if (value.is_discarded()) return Refusal("not a JSON document");

  auto settings = read_printer_settings_value(value);
  if (!settings) return settings;
  auto repeated = [&](std::string_view key) {
    auto it = top_keys.find(std::string(key));
    return it != top_keys.end() && it->second > 1;
  };
  const Tag tag = std::holds_alternative<Connection::System>(settings->connection.value)
                      ? Tag::System
                      : Tag::Network;
  // These three count for both variants; the chosen variant's own keys are added below.
  std::vector<std::string_view> counted{"connection", "paperWidth", "cashDrawer"};
  for (auto key : variant_keys(tag)) counted.push_back(key);
  for (auto key : counted)
    if (repeated(key)) return Refusal("repeated member \"" + std::string(key) + "\"");
  // {"80":null,"80":null} has two members, though the reader keeps one.
  if (auto it = nested_members.find("paperWidth"); it != nested_members.end() && it->second != 1)
    return Refusal("\"paperWidth\" must have exactly one member");
  return settings;
}

std::string write_printer_settings(const PrinterSettings& settings) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : members(settings)) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += key;
    out += "\":";
    out += value;
  }
  return out + "}";
}

std::string write_printer_settings_pretty(const PrinterSettings& settings) {
  const auto list = members(settings);
  std::string out = "{\n";
  for (std::size_t i = 0; i < list.size(); ++i) {
    out += "  \"";
    out += list[i].first;
    out += "\": ";
    out += list[i].second;
    // The last member gets a line feed but no comma, since JSON allows no trailing one.
    out += i + 1 < list.size() ? ",\n" : "\n";
  }
  return out + "}";
}

}  // namespace quillon::printer
