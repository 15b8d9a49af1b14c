/*
 * Turns command-line words into RenderOptions or into one error message. Each word is either a
 * flag, an option that takes the next word as its value, an unknown option, or the single input
 * path. Values are checked as they are read, and the first problem stops parsing and is returned
 * as the message. RenderUsage holds the help text that main prints.
 */
#include "host/render_options.h"

#include <charconv>
#include <cmath>

namespace vardel::host {
namespace {

std::optional<double> Number(const std::string& text) {
  double v = 0.0;
  // The whole text must parse, and NaN and infinity are rejected. "12abc" gives nullopt, while
  // "1e3" gives 1000.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<bool> OnOff(const std::string& text) {
  // Only these exact, lower-case spellings are accepted.
  if (text == "on" || text == "1" || text == "true") return true;
  if (text == "off" || text == "0" || text == "false") return false;
  return std::nullopt;
}

std::optional<std::string> LearnMode(const std::string& text) {
  // Each accepted spelling maps to the plug-in's display text, because the value is later set as
  // parameter text.
  if (text == "auto" || text == "Auto") return "Auto";
  if (text == "play-to-stop" || text == "From Play to Stop") return "From Play to Stop";
  return std::nullopt;
}

}  // namespace

const char* RenderUsage() {
  return R"(usage: vardel-render [options] [INPUT] [-o OUTPUT]

Plays INPUT once with the transport running so VardelOrvanthe learns its resonances, stops the
transport, then renders INPUT through the learned cuts into OUTPUT. Without INPUT a few seconds of
a signal with clear resonances are synthesised (and written beside OUTPUT as *-input.wav).

  -o, --output FILE        result (.wav, .aiff or .flac; default vardel-output.wav)
  -p, --plugin PATH        VardelOrvanthe.vst3 bundle or its .so (default: the build's, then ~/.vst3)
      --amount PERCENT     "Effect amount", 0 to 100
      --lower HZ           "Lower Limit", 20 to 1000
      --upper HZ           "Upper Limit", 1000 to 20000
      --delta on|off       "Delta": render what the cuts remove
      --learn-mode MODE    auto | play-to-stop
      --preset NAME        a factory preset, e.g. "Drums Kick"
      --load-state FILE    start from a saved host state (learned cuts included)
      --save-state FILE    save the host state after rendering
      --report FILE        JSON report of the learned bands ("-" for standard output)
      --block-size N       frames per block (default 512)
      --no-progress        no progress bar
  -h, --help               this text
)";
}

// A repeated option overrides the earlier one. Help does not stop parsing, so an error that comes
// later on the line is still reported instead of the usage text.
std::variant<RenderOptions, std::string> ParseRenderOptions(const std::vector<std::string>& args) {
  RenderOptions o;
  o.output = "vardel-output.wav";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The lambda moves i past the value it consumes. A value-taking option in last position has
    // nothing to take and produces an error.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--no-progress") {
      o.progress = false;
    } else if (a == "-o" || a == "--output" || a == "-p" || a == "--plugin" || a == "--amount" || a == "--lower" ||
               a == "--upper" || a == "--delta" || a == "--learn-mode" || a == "--preset" || a == "--load-state" ||
               a == "--save-state" || a == "--report" || a == "--block-size") {
      // The next word is always taken as the value, even when it starts with '-', so "-o -x"
      // writes to a file named -x.
      if (!value(v)) return "option " + a + " needs a value";
      if (a == "-o" || a == "--output") o.output = v;
      else if (a == "-p" || a == "--plugin") o.plugin = v;
      else if (a == "--preset") o.preset = v;
      else if (a == "--load-state") o.loadState = v;
      else if (a == "--save-state") o.saveState = v;
      else if (a == "--report") o.report = v;
      else if (a == "--delta") {
        o.delta = OnOff(v);
        if (!o.delta) return "--delta takes on or off, not '" + v + "'";
      } else if (a == "--learn-mode") {
        o.learnMode = LearnMode(v);
        if (!o.learnMode) return "--learn-mode takes auto or play-to-stop, not '" + v + "'";
      } else if (a == "--block-size") {
        const auto n = Number(v);
        // 512 passes; 512.5, 0 and 70000 are all rejected.
        if (!n || *n < 1 || *n > 65536 || std::floor(*n) != *n) return "--block-size takes a whole number from 1 to 65536";
        o.blockSize = static_cast<int>(*n);
      } else {
        const auto n = Number(v);
        struct Range {
          double lo, hi;
        };
        // Any option that reaches this branch and is neither --amount nor --lower is --upper,
        // which gets the 1000 to 20000 range.
        const Range range = a == "--amount" ? Range{0, 100} : a == "--lower" ? Range{20, 1000} : Range{1000, 20000};
        if (!n || *n < range.lo || *n > range.hi) {
          std::string message = a;
          message += " takes a number from ";
          message += std::to_string(static_cast<int>(range.lo));
          message += " to ";
          message += std::to_string(static_cast<int>(range.hi));
          message += ", not '";
          message += v;
          message += "'";
          return message;
        }
        (a == "--amount" ? o.effectAmount : a == "--lower" ? o.lowerLimit : o.upperLimit) = *n;
      }
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      // A lone "-" is not treated as an option and becomes the input path.
      return "unknown option " + a;
    } else if (!o.input) {
      o.input = a;
    } else {
      // Only one positional word is allowed; a second one is an error that names both.
      return "more than one input file given ('" + o.input->string() + "' and '" + a + "')";
    }
  }
  return o;
}

}  // namespace vardel::host
