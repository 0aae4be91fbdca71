/*
 * Turns a line-based scenario script into steps on a CServerScenario, one step command per line.
 * Tokens splits each line into a command word and arguments (words, quoted texts, or the rest of
 * the line), Unescape turns their escapes into bytes or regex text, and Number reads integer
 * arguments. ParseScenarioText calls the matching builder method on `into` as each line is
 * accepted, so steps from earlier lines are already added when a later line fails. Parsing stops
 * at the first bad line and reports "line N: reason".
 */
#include "peer/scenario_text.h"

#include <charconv>
#include <cstring>
#include <regex>
#include <vector>

namespace vsrv {

namespace {

// Returns -1 for any byte that is not a hex digit; Unescape treats that as an error.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A newline is absent because lines are already split at '\n'; '\r' is here so CRLF lines parse.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One argument: "quoted" (a backslash keeps the next byte in it), the rest
// of the line when `rest` is set, else a word. Escapes stay for Unescape.
struct Tokens {
  // The unread part of the line; every read removes what it consumed from the front.
  std::string_view line;
  // Whether the last token read was quoted; `frame` uses it so a quoted "clear" or "compress"
  // stays a command.
  bool quoted = false;
  // Also strips leading blanks, so after it `line.front()` is the next token's first byte.
  bool Empty() {
    while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
    return line.empty();
  }
  // Returns nullopt with `error` untouched when the line is used up, and with `error` set only for
  // an unclosed quote.
  std::optional<std::string> Next(bool rest, std::string* error) {
    quoted = false;
    if (Empty()) return std::nullopt;
    std::string out;
    // A quoted token wins even when `rest` is set, so text after the closing quote remains on the
    // line.
    if (line.front() == '"') {
      quoted = true;
      std::size_t i = 1;
      for (; i < line.size() && line[i] != '"'; ++i) {
        // Copies the backslash and the byte after it, so \" does not end the quote and Unescape
        // still sees the escape.
        if (line[i] == '\\' && i + 1 < line.size()) out += line[i++];
        out += line[i];
      }
      if (i >= line.size()) {
        *error = "missing closing quote";
        return std::nullopt;
      }
      line.remove_prefix(i + 1);
      return out;
    }
    // Leading blanks are already gone, so only trailing blanks are trimmed here.
    if (rest) {
      std::string_view r = line;
      while (!r.empty() && IsSpace(r.back())) r.remove_suffix(1);
      line = {};
      return std::string(r);
    }
    std::size_t i = 0;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    out = std::string(line.substr(0, i));
    line.remove_prefix(i);
    return out;
  }
};

// The whole string must be digits with an optional leading minus: "12ms", "+5" and "" give
// nullopt.
std::optional<long> Number(const std::string& s) {
  long v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

}  // namespace

// In regex mode the result is regex source: escapes that name bytes become literal bytes, and
// unknown escapes such as \d pass through for the regex engine; otherwise unknown escapes are
// errors.
std::optional<std::string> Unescape(std::string_view text, bool regex, std::string* error) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i + 1 >= text.size()) {
      *error = "a backslash at the end";
      return std::nullopt;
    }
    const char e = text[++i];
    switch (e) {
      // Named escapes for fixed bytes; \E yields 0x01, the end byte that Send adds.
      case 'E': out += '\x01'; break;
      case 'F': out += '\x02'; break;
      case 'I': out += '\x03'; break;
      case 'N': out += '\x04'; break;
      case 'C': out += '\x05'; break;
      case 'L': out += '\x8A'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '"': out += '"'; break;
      // In a regex a lone backslash would start an escape, so it is doubled to match one literal
      // backslash.
      case '\\': out += regex ? "\\\\" : "\\"; break;
      case 'x': {
        const int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          *error = "\\x needs two hex digits";
          return std::nullopt;
        }
        const char b = static_cast<char>(hi * 16 + lo);
        // A hex byte that is a regex metacharacter is escaped so it matches itself, e.g. \x2E
        // gives "\." rather than any byte; zero is excluded because strchr also finds the
        // terminating NUL.
        if (regex && b != '\0' && std::strchr("^$\\.*+?()[]{}|/-", b) != nullptr) out += '\\';
        out += b;
        i += 2;
        break;
      }
      default:
        if (!regex) {
          *error = std::string("unknown escape \\") + e;
          return std::nullopt;
        }
        out += '\\';
        out += e;
    }
  }
  return out;
}

// Each line is one step; blank lines and lines starting with '#' are skipped.
bool ParseScenarioText(std::string_view text, CServerScenario& into, std::string* error) {
  std::size_t line_no = 0;
  while (!text.empty()) {
    ++line_no;
    const std::size_t nl = text.find('\n');
    // A final line without '\n' is still parsed; the loop ends when nothing remains.
    Tokens t{text.substr(0, nl)};
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    std::string why;
    auto fail = [&](const std::string& reason) {
      *error = "line " + std::to_string(line_no) + ": " + reason;
      return false;
    };
    if (t.Empty() || t.line.front() == '#') continue;
    const auto word = t.Next(false, &why);
    if (!word) return fail(why);
    const std::string cmd = *word;

    // Arguments: words, quoted texts, the rest of the line.
    std::vector<std::string> raw;
    // False both when no argument is left (`why` stays empty) and on a quote error (`why` set).
    auto arg = [&](bool rest) -> bool {
      auto a = t.Next(rest, &why);
      if (!a) return false;
      raw.push_back(std::move(*a));
      return true;
    };
    // Argument k must already be in `raw`; `at` throws otherwise.
    auto text_arg = [&](std::size_t k, bool regex) -> std::optional<std::string> {
      return Unescape(raw.at(k), regex, &why);
    };
    auto number = [&](std::size_t k) -> std::optional<long> {
      auto n = Number(raw.at(k));
      if (!n) why = "not a number: " + raw.at(k);
      return n;
    };
    // Reads one argument per flag in order; true flags take the rest of the line.
    auto need = [&](std::initializer_list<bool> rest_flags) {
      for (bool r : rest_flags)
        if (!arg(r)) {
          if (why.empty()) why = "missing argument";
          return false;
        }
      return true;
    };
    // Fails when anything but blanks remains, and records the leftover text in `why`.
    auto done = [&] {
      if (!t.Empty()) {
        why = "unexpected text: " + std::string(t.line);
        return false;
      }
      return true;
    };

    // A std::regex_error thrown while a step is added becomes this line's error instead of
    // escaping.
    try {
      if (cmd == "timeout") {
        if (!need({false}) || !done()) return fail(why);
        auto ms = number(0);
        if (!ms) return fail(why);
        into.Timeout(static_cast<int>(*ms));
      } else if (cmd == "accept") {
        CPortFilter f = CPortFilter::AnySession();
        // Both arguments are optional: "accept", "accept notif" and "accept session 2" are all
        // accepted.
        if (arg(false)) {
          if (raw[0] == "notif") f.kind = PortKind::Notif;
          else if (raw[0] != "session") return fail("accept session|notif [INDEX]");
          if (arg(false)) {
            auto idx = number(1);
            if (!idx || *idx < 0 || *idx > 6) return fail("index 0-6 expected");
            f.index = static_cast<int>(*idx);
          }
        }
        // Catches a quote error from the optional reads above, which only return false.
        if (!why.empty() || !done()) return fail(why);
        into.AcceptConnection(f);
      } else if (cmd == "use") {
        if (!need({false}) || !done()) return fail(why);
        auto n = number(0);
        if (!n) return fail(why);
        into.UseConnection(static_cast<int>(*n));
      } else if (cmd == "expect") {
        if (!need({true})) return fail(why);
        auto re = text_arg(0, true);
        if (!re) return fail(why);
        into.Expect(*re);
      } else if (cmd == "expect-frame") {
        if (!need({false})) return fail(why);
        // The data regex is optional; a quote error here is caught by the check at the end of the
        // loop.
        arg(true);
        auto c = text_arg(0, true);
        auto d = raw.size() > 1 ? text_arg(1, true) : std::optional<std::string>("");
        if (!c || !d || !done()) return fail(why);
        into.ExpectFrame(*c, *d);
      } else if (cmd == "expect-closed") {
        if (!done()) return fail(why);
        into.ExpectClosed();
      } else if (cmd == "auto") {
        // The regex is one word or quoted text, and the reply is the rest of the line.
        if (!need({false, true})) return fail(why);
        auto re = text_arg(0, true);
        auto reply = re ? text_arg(1, false) : std::nullopt;
        if (!reply) return fail(why);
        into.AutoAnswer(*re, *reply);
      } else if (cmd == "send" || cmd == "sendraw" || cmd == "split") {
        if (!need({true})) return fail(why);
        auto m = text_arg(0, false);
        if (!m) return fail(why);
        if (cmd == "send") into.Send(*m);
        else if (cmd == "sendraw") into.SendRaw(*m);
        else into.SendSplit(*m);
      } else if (cmd == "together") {
        if (!need({false, true})) return fail(why);
        auto a = text_arg(0, false);
        auto b = a ? text_arg(1, false) : std::nullopt;
        if (!b) return fail(why);
        into.SendTogether(*a, *b);
      } else if (cmd == "frame") {
        bool encrypt = true;
        bool compress = false;
        // Unquoted flag words before the command are consumed and popped, so the command ends at
        // raw[0]: "frame clear compress LOGIN x" sends command LOGIN, data x, unencrypted and
        // compressed.
        for (;;) {
          if (!need({false})) return fail(why);
          if (raw.back() == "clear" && !t.quoted) encrypt = false;
          else if (raw.back() == "compress" && !t.quoted) compress = true;
          else break;
          raw.pop_back();
        }
        // Missing data sends an empty data part.
        if (!arg(true)) raw.emplace_back();
        auto c = text_arg(0, false);
        auto d = c ? text_arg(1, false) : std::nullopt;
        if (!d) return fail(why);
        into.SendFrame(*c, *d, encrypt, compress);
      } else if (cmd == "delay" || cmd == "stall") {
        if (!need({false}) || !done()) return fail(why);
        auto ms = number(0);
        if (!ms) return fail(why);
        if (cmd == "delay") into.Delay(static_cast<int>(*ms));
        else into.Stall(static_cast<int>(*ms));
      } else if (cmd == "drop") {
        bool reset = false;
        if (arg(false)) {
          if (raw[0] != "reset") return fail("drop [reset]");
          reset = true;
        }
        if (!done()) return fail(why);
        into.DropConnection(reset);
      } else if (cmd == "close") {
        if (!done()) return fail(why);
        into.CloseConnection();
      } else if (cmd == "garbage") {
        if (!need({false})) return fail(why);
        // The seed is optional and defaults to 1 below.
        arg(false);
        if (!done()) return fail(why);
        auto n = number(0);
        auto seed = raw.size() > 1 ? number(1) : std::optional<long>(1);
        // The usage text is used only when no more specific reason was recorded.
        if (!n || !seed || *n < 0) return fail(why.empty() ? "garbage N [SEED]" : why);
        into.SendGarbage(static_cast<std::size_t>(*n), static_cast<unsigned>(*seed));
      } else if (cmd == "cut") {
        if (!need({false, true})) return fail(why);
        auto n = number(0);
        auto m = n ? text_arg(1, false) : std::nullopt;
        if (!m || *n < 0) return fail(why.empty() ? "cut N TEXT" : why);
        into.SendCut(*m, static_cast<std::size_t>(*n));
      } else if (cmd == "stalled") {
        if (!need({false, false, true})) return fail(why);
        auto n = number(0);
        auto ms = n ? number(1) : std::nullopt;
        auto m = ms ? text_arg(2, false) : std::nullopt;
        if (!m || *n < 0) return fail(why.empty() ? "stalled N MS TEXT" : why);
        into.SendStalled(*m, static_cast<std::size_t>(*n), static_cast<int>(*ms));
      } else if (cmd == "cluster") {
        if (!need({false})) return fail(why);
        const std::string how = raw[0];
        // With trailing text done() fails and sets `why`, every later test is false, and the final
        // branch reports that text.
        if (how == "stay" && done()) {
          into.ClusterSelect(CClusterChoice::Stay());
        } else if (how == "empty" && done()) {
          into.ClusterSelect(CClusterChoice::StayEmpty());
        } else if (how == "node" && need({false}) && done()) {
          auto n = number(1);
          if (!n || *n < 0 || *n > 6) return fail("node 0-6 expected");
          into.ClusterSelect(CClusterChoice::Node(static_cast<int>(*n)));
        } else if (how == "address" && need({false, false}) && done()) {
          auto host = text_arg(1, false);
          auto port = host ? number(2) : std::nullopt;
          if (!port) return fail(why);
          into.ClusterSelect(CClusterChoice::Address(*host, *port));
        } else {
          return fail(why.empty() ? "cluster stay|empty|node N|address HOST PORT" : why);
        }
      } else if (cmd == "call") {
        if (!need({false, false})) return fail(why);
        arg(true);
        auto name = text_arg(0, false);
        auto args = name ? text_arg(1, false) : std::nullopt;
        // Without an answer regex the call gets an empty one.
        auto answer = args ? (raw.size() > 2 ? text_arg(2, true) : std::optional<std::string>(""))
                           : std::nullopt;
        if (!answer || !done()) return fail(why);
        into.Call(*name, *args, *answer);
      } else if (cmd == "end") {
        bool star = false;
        if (arg(false)) {
          if (raw[0] != "star") return fail("end [star]");
          star = true;
        }
        if (!done()) return fail(why);
        into.EndExchange(star);
      } else {
        return fail("unknown step: " + cmd);
      }
    } catch (const std::regex_error& e) {
      return fail(std::string("bad regex: ") + e.what());
    }
    // Reasons recorded by reads whose result was not checked still fail the line here.
    if (!why.empty()) return fail(why);
  }
  // Reached only when every line parsed; an empty text adds no steps and succeeds.
  return true;
}

}  // namespace vsrv
