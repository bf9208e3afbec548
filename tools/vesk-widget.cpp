// vesk-widget: plays the widget host for the status widget. It loads the
// widget bundle, reads the widget's configuration, asks the provider for a
// placeholder, snapshot or timeline, and draws the entry in the small or
// medium family to a PNG, optionally with the report of the room's tagged
// elements.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>
#include <fmt/format.h>
#include <unistd.h>

#include "VeskWidgets/Glyph.hpp"
#include "VeskWidgets/RoomPalette.hpp"
#include "VeskWidgets/RoomSettings.hpp"
#include "VeskWidgets/RoomTagging.hpp"
#include "VeskWidgets/VeskWidgets.hpp"
#include "platform/core/JSON.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/draw/Renderer.hpp"
#include "tools/OutputFiles.hpp"

namespace {

using namespace vesk;
namespace json = vesk::platform::json;

// Output goes through standard C I/O: starting iostreams (their locales and
// facets) would cost every run more than the three lines written.
void print(std::FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }

// The sizes, the scale range and the pixel bound in this text are typed by hand, while the code
// takes them from designSize, minScale, maxScale and maxPixels; a change to one of those has to be
// made here as well.
constexpr const char* usage =
    "usage: vesk-widget describe\n"
    "       vesk-widget render --request placeholder|preview|snapshot|timeline\n"
    "                          --family small|medium [--appearance light|dark]\n"
    "                          [--size WxH] [--scale S] --out FILE.png [--elements FILE.json]\n"
    "\n"
    "describe   prints the widget's kind, display name and families as JSON;\n"
    "           the families are named as the host names them: systemSmall is\n"
    "           --family small, systemMedium --family medium (render takes\n"
    "           either name).\n"
    "render     asks the widget's provider as the host would (preview is the\n"
    "           snapshot request in the gallery) and draws the entry fitted into\n"
    "           the widget's size in points (default: the room's design size,\n"
    "           158x158 small, 338x158 medium) at the pixel scale S (default 1,\n"
    "           from 0.1 to 10); the picture is 1 to 4096 pixels a side. W, H\n"
    "           and S are plain decimal numbers such as 158 or 1.5.\n"
    "           --elements writes the room's tagged elements at its design size.\n"
    "           The picture and the report are replaced together or not at all.\n"
    "\n"
    "The widget bundle is VESK_BUNDLE, else Vesk.bundle beside this command.\n"
    "The app group and the language come from the user defaults and the\n"
    "environment (XDG_CONFIG_HOME, LANGUAGE, LC_ALL, LC_MESSAGES, LANG).\n";

// Marks a mistake in the command line. main catches it as a std::exception, so it ends in the same
// one-line message and status 2 as a failure while drawing or writing.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// preview and snapshot both end in the provider's getSnapshot and differ only in the context's
// isPreview; see ask.
enum class Request { placeholder, preview, snapshot, timeline };

// What parseRender makes of the command line. The defaults of request and family and the empty out
// don't get past it, because it refuses a command line that lacks any of those three flags.
struct RenderOptions {
  Request request = Request::timeline;
  platform::WidgetFamily family = platform::WidgetFamily::systemSmall;
  platform::Appearance appearance = platform::Appearance::light;
  // Empty means the family's design size. The default can't be filled in here, since it depends on
  // --family, which may come later on the command line.
  std::optional<platform::Size> size;
  double scale = 1;
  std::filesystem::path out;
  // When this is empty, no report is collected at all, and the picture is the one file committed.
  std::optional<std::filesystem::path> elements;
};

// Looks the word up exactly, so "Small" is refused where "small" is taken. Callers name T
// themselves, because it can't be deduced from a braced list of pairs.
template <class T>
T pick(std::string_view flag, std::string_view value, const std::map<std::string_view, T>& words) {
  const auto it = words.find(value);
  if (it == words.end()) throw UsageError(fmt::format("{} does not take \"{}\"", flag, value));
  return it->second;
}

// The picture's bounds: at most this many pixels a side (64 MB at the most
// while drawing), and a scale in this range.
constexpr int maxPixels = 4096;
// Both ends are allowed: parseScale refuses only what lies outside them.
constexpr double minScale = 0.1, maxScale = 10;

// A plain decimal: digits with at most one point, nothing else (no sign,
// exponent, hexadecimal, blank or word such as "inf"); none otherwise.
std::optional<double> decimal(std::string_view text) {
  // The characters are counted first because from_chars alone would also take a minus sign or
  // "inf". "158", "1.5" and ".5" pass; "." fails for want of a digit, "1.2.3" for its second
  // point, and an empty text has no digits either.
  int digits = 0, points = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || points > 1) return std::nullopt;
  double value = 0;
  // from_chars ignores the locale, so the point is the decimal sign whatever LANG says. The end
  // must be the end of the text, and a run of digits too large for a double comes back as an error
  // and is refused like any other bad number.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

double parseScale(const std::string& text) {
  const auto scale = decimal(text);
  if (!scale || *scale < minScale || *scale > maxScale) {
    throw UsageError(fmt::format("--scale needs a decimal number from {} to {}, not \"{}\"", minScale, maxScale, text));
  }
  return *scale;
}

// Splits at the first "x": "300x150" gives 300 and 150, while "1x2x3" leaves "2x3" for the height,
// which decimal refuses. Without an "x" both halves are none and substr is not called, as npos + 1
// would wrap round to 0 and read the whole text as the height.
platform::Size parseSize(const std::string& text) {
  const auto x = text.find('x');
  const auto width = x == std::string::npos ? std::nullopt : decimal(std::string_view(text).substr(0, x));
  const auto height = x == std::string::npos ? std::nullopt : decimal(std::string_view(text).substr(x + 1));
  // decimal lets zero through, so "0x150" is stopped here.
  if (!width || !height || *width <= 0 || *height <= 0) {
    throw UsageError(fmt::format("--size needs WxH, two positive decimal numbers of points, not \"{}\"", text));
  }
  return {*width, *height};
}

// Any family but medium gets the small size; parseRender yields only those two. The result is the
// default for --size and also the size at which the report is laid out, whatever --size says.
platform::Size designSize(platform::WidgetFamily family) {
  return family == platform::WidgetFamily::systemMedium ? platform::Size{338, 158} : platform::Size{158, 158};
}

// The picture's pixels a side are counted as the renderer counts them; a
// side that would be empty or too large is refused before anything is drawn.
void checkPixels(platform::Size size, double scale) {
  // The small subtraction keeps rounding noise from adding a pixel: 110 * 1.1 comes out as
  // 121.00000000000001 in doubles, which ceil alone would turn into 122 instead of 121. A true
  // fraction still rounds up, as 158 * 1.1 = 173.8 gives 174.
  const double width = std::ceil(size.width * scale - 1e-9), height = std::ceil(size.height * scale - 1e-9);
  // Compared as doubles, so a product far beyond the range of int is refused and not converted
  // first. Both design sizes pass at every allowed scale: 338 points at 10 make 3380 pixels, 158
  // at 0.1 make 16.
  if (!(width >= 1 && height >= 1 && width <= maxPixels && height <= maxPixels)) {
    throw UsageError(fmt::format("{}x{} points at scale {} do not make 1 to {} pixels a side", size.width,
                                 size.height, scale, maxPixels));
  }
}

// Takes the arguments after the word "render" as pairs of flag and value, in any order; a flag
// given twice keeps its last value. Checks that need more than one option wait until the loop is
// over.
RenderOptions parseRender(const std::vector<std::string>& args) {
  RenderOptions options;
  // Needed beside the options because the defaults of request and family are valid values, so the
  // options alone can't tell whether a flag was given.
  bool hasRequest = false, hasFamily = false, hasOut = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Comes before the flag is recognised, so an unknown flag in the last place is reported as
    // needing a value.
    if (i + 1 >= args.size()) throw UsageError(fmt::format("{} needs a value", flag));
    const std::string& value = args[++i];
    if (flag == "--request") {
      options.request = pick<Request>(flag, value,
                                      {{"placeholder", Request::placeholder},
                                       {"preview", Request::preview},
                                       {"snapshot", Request::snapshot},
                                       {"timeline", Request::timeline}});
      hasRequest = true;
    } else if (flag == "--family") {
      options.family = pick<platform::WidgetFamily>(
          flag, value,
          {{"small", platform::WidgetFamily::systemSmall},
           {"medium", platform::WidgetFamily::systemMedium},
           {"systemSmall", platform::WidgetFamily::systemSmall},
           {"systemMedium", platform::WidgetFamily::systemMedium}});
      hasFamily = true;
    } else if (flag == "--appearance") {
      options.appearance = pick<platform::Appearance>(
          flag, value, {{"light", platform::Appearance::light}, {"dark", platform::Appearance::dark}});
    } else if (flag == "--size") {
      options.size = parseSize(value);
    } else if (flag == "--scale") {
      options.scale = parseScale(value);
    } else if (flag == "--out") {
      options.out = value;
      hasOut = true;
    } else if (flag == "--elements") {
      options.elements = std::filesystem::path(value);
    } else {
      throw UsageError(fmt::format("unknown option {}", flag));
    }
  }
  if (!hasRequest) throw UsageError("render needs --request");
  if (!hasFamily) throw UsageError("render needs --family");
  if (!hasOut) throw UsageError("render needs --out");
  // The design size is checked too, so that whatever render will use has been through here.
  checkPixels(options.size.value_or(designSize(options.family)), options.scale);
  // Compared after links in the existing part of each path are resolved and dots folded, so
  // "/tmp/a.png" and "/tmp/./a.png" count as one. Were both added to OutputFiles under one name,
  // the report, renamed second, would replace the picture.
  if (options.elements && std::filesystem::weakly_canonical(*options.elements) ==
                              std::filesystem::weakly_canonical(options.out)) {
    throw UsageError("--out and --elements name the same file");
  }
  return options;
}

// The link leads to the program file itself, so the bundle is found however the command was
// started, through PATH or a symbolic link. If it can't be read, the current directory stands in.
std::filesystem::path executableDirectory() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : self.parent_path();
}

// The bundle must be known before anything reads the main bundle.
std::filesystem::path locateBundle() {
  // An empty variable counts as unset.
  const char* given = std::getenv("VESK_BUNDLE");
  const std::filesystem::path bundle =
      given && *given ? std::filesystem::path(given) : executableDirectory() / "Vesk.bundle";
  if (!std::filesystem::is_directory(bundle / "Fonts")) {
    throw std::runtime_error(fmt::format("no widget bundle at {}", bundle.string()));
  }
  ::setenv("VESK_BUNDLE", bundle.c_str(), 1);
  // render loads its fonts from the returned folder; describe calls for the check and the variable
  // alone.
  return bundle;
}

// Gives the host's names, which pick also takes for --family, so a small or medium family printed
// by describe can be passed back to render.
std::string familyWord(platform::WidgetFamily family) {
  switch (family) {
    case platform::WidgetFamily::systemSmall: return "systemSmall";
    case platform::WidgetFamily::systemMedium: return "systemMedium";
    case platform::WidgetFamily::systemLarge: return "systemLarge";
    case platform::WidgetFamily::systemExtraLarge: return "systemExtraLarge";
  }
  // Reached only by a value that none of the cases names.
  return "systemSmall";
}

int describe() {
  const StaticConfiguration configuration = VeskWidgetsBundle().body().front().configuration();
  json::Value families = json::Value::array();
  for (const auto family : configuration.supportedFamilies) families.push_back(familyWord(family));
  json::Value out = json::Value::object();
  out["kind"] = configuration.kind;
  out["displayName"] = configuration.displayName;
  out["families"] = families;
  out["contentMarginsDisabled"] = configuration.contentMarginsDisabled;
  print(stdout, json::serialize(out) + '\n');
  return 0;
}

// The callbacks fill a local by reference, and it is read as soon as the provider's call returns.
// The provider therefore has to answer before returning: nothing here waits or runs a queue, and a
// late callback would write to a variable that is gone.
VeskWidgetEntry ask(const VeskStatusWidget& widget, const RenderOptions& options, platform::Size size) {
  VeskWidgetProvider::Context context;
  context.family = options.family;
  context.displaySize = size;
  std::optional<VeskWidgetEntry> entry;
  switch (options.request) {
    case Request::placeholder: return widget.provider().placeholder(context);
    case Request::preview:
    case Request::snapshot:
      context.isPreview = options.request == Request::preview;
      widget.provider().getSnapshot(context, [&entry](VeskWidgetEntry e) { entry = std::move(e); });
      break;
    case Request::timeline:
      widget.provider().getTimeline(context, [&entry](platform::Timeline<VeskWidgetEntry> timeline) {
        // Only the first entry is drawn. An empty timeline leaves the entry unset and ends in the
        // error below.
        if (!timeline.entries.empty()) entry = timeline.entries.front();
      });
      break;
  }
  if (!entry) throw std::runtime_error("the provider gave no entry");
  return *entry;
}

// Red, green, blue, then alpha, two digits each. Clamping first keeps a channel outside 0 to 1
// from needing more digits: 1.2 gives FF, and 0.5 gives 127.5, rounded to 128, so 80.
std::string hexColor(const platform::Color& color, platform::Appearance appearance) {
  const platform::RGBA c = color.resolve(appearance);
  const auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return fmt::format("#{:02X}{:02X}{:02X}{:02X}", byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha));
}

// Lays the room out a second time, at the design size, through a collector whose callbacks fill
// the four objects. Frames therefore don't change with --size or --scale, while the colours follow
// --appearance.
json::Value elementReport(const VeskWidgetEntry& entry, const RenderOptions& options, platform::Size design,
                          const platform::FontLibrary& fonts, const RoomSettings& settings) {
  json::Value frames = json::Value::object(), colors = json::Value::object(), backgrounds = json::Value::object(),
              glyphs = json::Value::object();
  const RoomElementCollector collector(
      [&frames](const RoomElementFrames& found) {
        for (const auto& [name, rect] : found) {
          frames[name] = {{"x", rect.origin.x}, {"y", rect.origin.y}, {"width", rect.size.width},
                          {"height", rect.size.height}};
        }
      },
      [&](const RoomElementColors& foreground, const RoomElementColors& background) {
        // Kept in two objects so that one element can report both a foreground and a background
        // under the same name.
        for (const auto& [name, color] : foreground) colors[name] = hexColor(color, options.appearance);
        for (const auto& [name, color] : background) backgrounds[name] = hexColor(color, options.appearance);
      },
      [&glyphs](const RoomElementGlyphs& claimed) {
        for (const auto& [name, glyph] : claimed) {
          // A glyph without a catalogue name is left out of the report.
          if (const auto catalogueName = Glyph::catalogueName(glyph)) glyphs[name] = std::string(*catalogueName);
        }
      },
      [&] { return VeskWidgetFamilyView{options.family, entry}.body(); });
  // Starts afresh instead of sharing the picture's environment. The settings, though, are the ones
  // render read for the picture.
  platform::Environment environment;
  environment.foreground = RoomPalette::fg();
  environment.setValue<RoomSettingsKey>(settings);
  collector.resolve(design, fonts, environment);
  // All four keys are present even when nothing was found for one; its object is then empty.
  return {{"frames", frames}, {"colors", colors}, {"backgrounds", backgrounds}, {"glyphs", glyphs}};
}

// Encodes into memory, so a failure here comes before OutputFiles has touched the disk. cairo
// hands over the data in pieces; the callback has to be a plain function pointer, so it captures
// nothing and gets the string through the closure argument.
std::string pngBytes(const platform::Bitmap& bitmap) {
  std::string bytes;
  const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  if (cairo_surface_write_to_png_stream(bitmap.surface(), append, &bytes) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("the picture could not be encoded as PNG");
  }
  return bytes;
}

int render(const RenderOptions& options) {
  const std::filesystem::path bundle = locateBundle();
  platform::MainQueue::shared();  // this thread is the main queue's
  const platform::FontLibrary fonts({bundle / "Fonts"});
  // locateBundle checked only that the Fonts folder exists; asking for one face refuses a folder
  // without usable fonts before any text is laid out.
  if (!fonts.hasFace("GolosText-Regular")) throw std::runtime_error("the bundle's fonts could not be loaded");

  // Two sizes are carried from here: the provider and the picture get the requested one, the
  // report the design one.
  const platform::Size design = designSize(options.family);
  const platform::Size size = options.size.value_or(design);
  const VeskStatusWidget widget = VeskWidgetsBundle().body().front();
  // Asked for once and used for both the picture and the report, so the two show the same entry.
  const VeskWidgetEntry entry = ask(widget, options, size);
  // The accent the entry adopted and the language, taken once for the picture
  // and the report alike.
  const RoomSettings settings = RoomSettings::shared();

  const platform::View view = VeskStatusWidget::content(options.family, entry).frame(size.width, size.height);
  platform::Environment environment;
  environment.setValue<RoomSettingsKey>(settings);
  const auto tree = platform::LayoutTree::make(view, {size.width, size.height}, fonts, environment);
  // Everything is drawn and reported before anything is written, and then the
  // picture and the report replace their files together.
  tools::OutputFiles outputs;
  outputs.add(options.out, pngBytes(platform::render(tree, {options.appearance, options.scale})));
  if (options.elements) {
    outputs.add(*options.elements, json::serialize(elementReport(entry, options, design, fonts, settings)));
  }
  // A failure throws to main, so 0 is returned only once the files have been replaced.
  outputs.commit();
  return 0;
}

}  // namespace

// Returns 0 on success or help, and 2 for any std::exception, be it a usage error or a failed
// write.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.empty()) throw UsageError("say what to do: describe or render (see --help)");
    // Asking for help is answered wherever it is asked, before anything else
    // is read.
    const auto isHelp = [](const std::string& arg) { return arg == "--help" || arg == "-h"; };
    // Help wins in any position, even where a value is expected: "render --out -h" prints the
    // usage and writes no file.
    if (args[0] == "help" || std::any_of(args.begin(), args.end(), isHelp)) {
      std::fputs(usage, stdout);
      return 0;
    }
    if (args[0] == "describe") {
      if (args.size() > 1) throw UsageError("describe takes no options");
      locateBundle();
      return describe();
    }
    // The iterator pair copies everything after the command word. With "render" alone the list is
    // empty, and parseRender reports the missing --request.
    if (args[0] == "render") return render(parseRender({args.begin() + 1, args.end()}));
    throw UsageError(fmt::format("unknown command {}", args[0]));
  } catch (const std::exception& error) {
    std::string message = error.what();
    // Messages may quote arguments or paths that contain line breaks; these become blanks so that
    // the error stays on one line.
    for (char& c : message) {
      if (c == '\n') c = ' ';
    }
    print(stderr, "vesk-widget: " + message + '\n');
    return 2;
  }
}
