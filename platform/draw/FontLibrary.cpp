#include "platform/draw/FontLibrary.hpp"

#include <algorithm>

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <pango/pangofc-font.h>

#include <map>
#include <stdexcept>
#include <system_error>
#include <tuple>

namespace vesk::platform {

namespace {

PangoWeight pangoWeight(FontWeight weight) {
  switch (weight) {
    case FontWeight::ultraLight: return PANGO_WEIGHT_ULTRALIGHT;
    case FontWeight::thin: return PANGO_WEIGHT_THIN;
    case FontWeight::light: return PANGO_WEIGHT_LIGHT;
    case FontWeight::regular: return PANGO_WEIGHT_NORMAL;
    case FontWeight::medium: return PANGO_WEIGHT_MEDIUM;
    case FontWeight::semibold: return PANGO_WEIGHT_SEMIBOLD;
    case FontWeight::bold: return PANGO_WEIGHT_BOLD;
    case FontWeight::heavy: return PANGO_WEIGHT_ULTRABOLD;
    case FontWeight::black: return PANGO_WEIGHT_HEAVY;
  }
  return PANGO_WEIGHT_NORMAL;
}

std::string patternString(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

int16_t readInt16(const char* data, unsigned offset) {
  const auto hi = static_cast<uint8_t>(data[offset]);
  const auto lo = static_cast<uint8_t>(data[offset + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(hi << 8 | lo));
}

// The host's face for a generic family ("sans-serif", "monospace"): its
// family name, with every file of that family added to `target`.
std::string adoptHostFamily(FcConfig* host, FcConfig* target, const char* generic) {
  FcPattern* request = FcNameParse(reinterpret_cast<const FcChar8*>(generic));
  FcConfigSubstitute(host, request, FcMatchPattern);
  FcDefaultSubstitute(request);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(host, request, &result);
  FcPatternDestroy(request);
  if (match == nullptr) return {};
  const std::string family = patternString(match, FC_FAMILY);
  FcPatternDestroy(match);
  if (family.empty()) return {};

  FcPattern* byFamily = FcPatternCreate();
  FcPatternAddString(byFamily, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* set = FcFontList(host, byFamily, objects);
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      const std::string file = patternString(set->fonts[i], FC_FILE);
      if (!file.empty()) FcConfigAppFontAddFile(target, reinterpret_cast<const FcChar8*>(file.c_str()));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(byFamily);
  return family;
}

// Ascender, descender and line gap from the face's horizontal header, at
// `size`; false when the face has none (or they are all zero).
bool readHeader(hb_face_t* face, double size, FontMetrics& m) {
  hb_blob_t* hhea = hb_face_reference_table(face, HB_TAG('h', 'h', 'e', 'a'));
  unsigned length = 0;
  const char* data = hb_blob_get_data(hhea, &length);
  const double upem = hb_face_get_upem(face);
  bool read = false;
  if (data != nullptr && length >= 10 && upem > 0) {
    const double scale = size / upem;
    m.ascender = readInt16(data, 4) * scale;
    m.descender = readInt16(data, 6) * scale;
    m.leading = readInt16(data, 8) * scale;
    read = m.ascender != 0 || m.descender != 0;
  }
  hb_blob_destroy(hhea);
  return read;
}

}  // namespace

struct FontLibrary::Impl {
  FcConfig* config = nullptr;
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  bool fallbackLoaded = false;
  std::string systemSans;
  std::string systemMono;
  std::map<std::string, FcPattern*> faces;
  mutable std::map<std::tuple<std::string, double, int, int>, FontMetrics> metricsCache;

  // Adds the faces of the configuration not yet known by PostScript name.
  void listFaces() {
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FILE, nullptr);
    if (FcFontSet* set = FcFontList(config, all, objects)) {
      for (int i = 0; i < set->nfont; ++i) {
        const std::string name = patternString(set->fonts[i], FC_POSTSCRIPT_NAME);
        if (!name.empty() && faces.count(name) == 0) {
          FcPatternReference(set->fonts[i]);
          faces.emplace(name, set->fonts[i]);
        }
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
  }

  ~Impl() {
    for (auto& [name, pattern] : faces) FcPatternDestroy(pattern);
    if (context != nullptr) g_object_unref(context);
    if (fontMap != nullptr) {
      // Pango's own threads may keep the map alive past our last reference;
      // the configuration and the fonts in it go now.
      pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), nullptr);
      g_object_unref(fontMap);
    }
    if (config != nullptr) FcConfigDestroy(config);
  }
};

FontLibrary::FontLibrary(const std::vector<std::filesystem::path>& fontPaths) : impl_(std::make_unique<Impl>()) {
  impl_->config = FcConfigCreate();
  if (impl_->config == nullptr) throw std::runtime_error("fontconfig: cannot create a configuration");
  for (const auto& path : fontPaths) {
    std::error_code ec;
    const auto bytes = reinterpret_cast<const FcChar8*>(path.c_str());
    if (std::filesystem::is_directory(path, ec)) {
      // File by file: adding a whole folder would try to write a font cache,
      // and a private configuration has no cache folder to write it to.
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec)) {
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      for (const auto& file : files) FcConfigAppFontAddFile(impl_->config, reinterpret_cast<const FcChar8*>(file.c_str()));
    } else if (std::filesystem::is_regular_file(path, ec)) {
      FcConfigAppFontAddFile(impl_->config, bytes);
    }
  }
  impl_->listFaces();

  impl_->fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (impl_->fontMap == nullptr) throw std::runtime_error("pango: no FreeType font map");
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(impl_->fontMap), impl_->config);
  impl_->context = pango_font_map_create_context(impl_->fontMap);

  // Hinting would make advances depend on the drawing scale; a layout
  // measured at one scale must draw identically at every other.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(impl_->context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(impl_->context, FALSE);
}

FontLibrary::~FontLibrary() = default;

bool FontLibrary::hasFace(const std::string& postScriptName) const { return impl_->faces.count(postScriptName) != 0; }

bool FontLibrary::hasLoadedFallback() const { return impl_->fallbackLoaded; }

void FontLibrary::loadFallback() const {
  if (impl_->fallbackLoaded) return;
  impl_->fallbackLoaded = true;
  // The process's default configuration, which Pango loads anyway (on a
  // thread of its own): reading it again would double the cost.
  if (FcConfig* host = FcConfigReference(nullptr)) {
    impl_->systemSans = adoptHostFamily(host, impl_->config, "sans-serif");
    impl_->systemMono = adoptHostFamily(host, impl_->config, "monospace");
    FcConfigDestroy(host);
  }
  impl_->listFaces();
  // Pango keeps what it read of the configuration until told it changed.
  pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(impl_->fontMap));
}

PangoContext* FontLibrary::context() const { return impl_->context; }

PangoFontDescription* FontLibrary::description(const Font& font) const {
  auto found = font.postScriptName.empty() ? impl_->faces.end() : impl_->faces.find(font.postScriptName);
  if (found == impl_->faces.end()) {
    loadFallback();
    if (!font.postScriptName.empty()) found = impl_->faces.find(font.postScriptName);
  }
  PangoFontDescription* desc = nullptr;
  if (found != impl_->faces.end()) {
    desc = pango_fc_font_description_from_pattern(found->second, FALSE);
  } else {
    desc = pango_font_description_new();
    const std::string& family = font.design == FontDesign::monospaced ? impl_->systemMono : impl_->systemSans;
    pango_font_description_set_family(desc, family.empty() ? "sans-serif" : family.c_str());
    pango_font_description_set_weight(desc, pangoWeight(font.weight));
    pango_font_description_set_style(desc, PANGO_STYLE_NORMAL);
  }
  pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
  return desc;
}

FontMetrics FontLibrary::metrics(const Font& font) const {
  const auto key = std::make_tuple(font.postScriptName, font.size, static_cast<int>(font.weight),
                                   static_cast<int>(font.design));
  if (auto it = impl_->metricsCache.find(key); it != impl_->metricsCache.end()) return it->second;

  FontMetrics m;
  // A loaded face is read from its file: loading it through Pango would set
  // up a font set (and the threads Pango starts for one) apart from the one
  // its texts are set in.
  const auto found = font.postScriptName.empty() ? impl_->faces.end() : impl_->faces.find(font.postScriptName);
  if (found != impl_->faces.end()) {
    int index = 0;
    FcPatternGetInteger(found->second, FC_INDEX, 0, &index);
    if (hb_blob_t* blob = hb_blob_create_from_file_or_fail(patternString(found->second, FC_FILE).c_str())) {
      hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index));
      if (readHeader(face, font.size, m)) m.face = found->first;
      hb_face_destroy(face);
      hb_blob_destroy(blob);
    }
  }
  if (m.face.empty()) {
    PangoFontDescription* desc = description(font);
    PangoFont* loaded = pango_font_map_load_font(impl_->fontMap, impl_->context, desc);
    pango_font_description_free(desc);
    if (loaded != nullptr) {
      if (PANGO_IS_FC_FONT(loaded)) {
        m.face = patternString(pango_fc_font_get_pattern(PANGO_FC_FONT(loaded)), FC_POSTSCRIPT_NAME);
      }
      if (!readHeader(hb_font_get_face(pango_font_get_hb_font(loaded)), font.size, m)) {
        PangoFontMetrics* pm = pango_font_get_metrics(loaded, nullptr);
        m.ascender = pango_font_metrics_get_ascent(pm) / double(PANGO_SCALE);
        m.descender = -pango_font_metrics_get_descent(pm) / double(PANGO_SCALE);
        pango_font_metrics_unref(pm);
      }
      g_object_unref(loaded);
    }
  }
  m.lineHeight = m.ascender - m.descender + m.leading;
  impl_->metricsCache.emplace(key, m);
  return m;
}

}  // namespace vesk::platform

// Pango initialises fontconfig's process-wide default configuration once, on
// a thread of its own, and never frees it; everything this layer creates in
// fontconfig it destroys. The leak checker of sanitized builds reads this
// list; it lives here so that every program that draws carries it.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Nor does it list the suppressions it used on standard error, which belongs
// to the program.
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
