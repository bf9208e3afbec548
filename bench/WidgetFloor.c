/* The floor of a widget render: the least a program can do to draw what a
 * connected room of the widget shows, with the same libraries and the same
 * resources, so that the host's own cost can be read against it. It loads
 * the bundle's fonts into a private fontconfig configuration, sets the
 * room's texts in the same faces and sizes, draws the country flag's SVG
 * clipped to a circle on a rounded white card, and writes a PNG of the same
 * size as the host's. Nothing else: no bundle lookup, no snapshot, no layout
 * pass, no strings table.
 *
 * usage: vesk-widget-floor small|medium BUNDLE_DIR OUT.png [SCALE]
 */

#include <cairo.h>
#include <dirent.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <math.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Draws one widget card from fixed tables and writes it as a PNG. main picks the table and card
   width by family, then sets up fonts, a Pango context and a scaled Cairo surface. The white card
   goes down first, the texts over it and the flag last, all through one cairo_t whose scale lets
   positions and sizes stay in unscaled card units. Usage errors exit with 2. Missing fonts, an
   unloadable flag or a failed PNG write exit with 1. */
struct text {
  const char* text;
  const char* family;
  PangoWeight weight;
  double size;
  double tracking;
  double x, y;
  double rgba[4];
};

/* x and y place the top left corner of the text's layout, not its baseline. The last row starts at
   172.5, which is the flag's left edge 152.5 plus its size 14 and a gap of 6. */
static const struct text mediumTexts[] = {
    {"Protected", "Golos Text", PANGO_WEIGHT_SEMIBOLD, 15, 0, 34.2, 90, {0, 0, 0, 1}},
    {"FAVORITES", "Golos Text", PANGO_WEIGHT_SEMIBOLD, 11, 0.88, 152.5, 61, {0.235, 0.235, 0.263, 0.74}},
    {"Fastest server", "Golos Text", PANGO_WEIGHT_NORMAL, 13, 0, 172.5, 80, {0, 0, 0, 1}},
    {"Falkenstein", "Golos Text", PANGO_WEIGHT_SEMIBOLD, 13, 0, 172.5, 100, {0.251, 0.784, 0.722, 1}},
};

/* The second row keeps the same 6-unit gap after the flag: 14 + 14 + 6 = 34. */
static const struct text smallTexts[] = {
    {"Protected", "Golos Text", PANGO_WEIGHT_SEMIBOLD, 15, 0, 14, 80, {0, 0, 0, 1}},
    {"Falkenstein", "Golos Text", PANGO_WEIGHT_NORMAL, 13, 0, 34, 126, {0.235, 0.235, 0.263, 0.82}},
};

/* Returns how many files fontconfig accepted. An unreadable folder and one without usable fonts
   both give 0, which main treats as fatal. */
static int addFonts(FcConfig* config, const char* folder) {
  DIR* dir = opendir(folder);
  if (dir == NULL) return 0;
  int added = 0;
  struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    if (entry->d_name[0] == '.') continue;
    char path[8192];
    const int length = snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
    /* A path that would not fit is skipped rather than passed on cut short. */
    if (length > 0 && (size_t)length < sizeof path && FcConfigAppFontAddFile(config, (const FcChar8*)path)) ++added;
  }
  closedir(dir);
  return added;
}

static void drawText(cairo_t* cr, PangoContext* context, const struct text* t) {
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, t->family);
  pango_font_description_set_weight(desc, t->weight);
  /* An absolute size is in device units, so the font map's resolution doesn't alter it: 15 becomes
     15 * 1024 = 15360 Pango units. */
  pango_font_description_set_absolute_size(desc, t->size * PANGO_SCALE);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  if (t->tracking != 0) {
    PangoAttrList* attrs = pango_attr_list_new();
    /* Letter spacing takes whole Pango units, hence the rounding: 0.88 * 1024 = 901.12 gives 901. */
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new((int)lround(t->tracking * PANGO_SCALE)));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_text(layout, t->text, -1);
  cairo_set_source_rgba(cr, t->rgba[0], t->rgba[1], t->rgba[2], t->rgba[3]);
  cairo_move_to(cr, t->x, t->y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

/* Leaves a closed path for the caller to fill. The arcs run clockwise from the top right corner,
   and cairo_arc joins each to the one before with a straight edge. For w = 338 and r = 16 the
   first is centred at (322, 16) and goes from (322, 0) to (338, 16). */
static void roundedRect(cairo_t* cr, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

static int drawFlag(cairo_t* cr, const char* bundle, double x, double y, double size) {
  char path[4096];
  snprintf(path, sizeof path, "%s/Flags/flag_de.svg", bundle);
  GError* error = NULL;
  RsvgHandle* svg = rsvg_handle_new_from_file(path, &error);
  if (svg == NULL) {
    fprintf(stderr, "vesk-widget-floor: %s\n", error ? error->message : "cannot read the flag");
    if (error) g_error_free(error);
    return 0;
  }
  /* The saved state keeps the circular clip from outliving the flag. */
  cairo_save(cr);
  cairo_arc(cr, x + size / 2, y + size / 2, size / 2, 0, 2 * M_PI);
  cairo_clip(cr);
  const RsvgRectangle viewport = {x, y, size, size};
  rsvg_handle_render_document(svg, cr, &viewport, &error);
  if (error) g_error_free(error);
  cairo_restore(cr);
  g_object_unref(svg);
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 4 || (strcmp(argv[1], "small") != 0 && strcmp(argv[1], "medium") != 0)) {
    fprintf(stderr, "usage: vesk-widget-floor small|medium BUNDLE_DIR OUT.png [SCALE]\n");
    return 2;
  }
  const int medium = strcmp(argv[1], "medium") == 0;
  const char* bundle = argv[2];
  const double scale = argc > 4 ? atof(argv[4]) : 2;
  const double width = medium ? 338 : 158, height = 158;

  FcConfig* config = FcConfigCreate();
  char fonts[4096];
  snprintf(fonts, sizeof fonts, "%s/Fonts", bundle);
  if (addFonts(config, fonts) == 0) {
    fprintf(stderr, "vesk-widget-floor: no fonts in %s\n", fonts);
    return 1;
  }
  /* The FreeType backend is requested by name because the PANGO_FC_FONT_MAP cast below needs a
     fontconfig-based map. */
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  PangoContext* context = pango_font_map_create_context(map);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  /* Without metric hinting, glyph advances keep their fractions instead of snapping to whole
     pixels. */
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);

  /* Rounding up keeps a partial last pixel: 338 * 1.25 = 422.5 gives 423. */
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (int)ceil(width * scale), (int)ceil(height * scale));
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  roundedRect(cr, width, height, 16);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);

  const struct text* texts = medium ? mediumTexts : smallTexts;
  /* Both counts come from the arrays themselves, since sizeof on the texts pointer would give the
     pointer's size. */
  const size_t count = medium ? sizeof mediumTexts / sizeof *mediumTexts : sizeof smallTexts / sizeof *smallTexts;
  for (size_t i = 0; i < count; ++i) drawText(cr, context, &texts[i]);
  /* A missing flag doesn't stop the PNG from being written; it shows in the exit code at the end. */
  const int flagDrawn = medium ? drawFlag(cr, bundle, 152.5, 102, 14) : drawFlag(cr, bundle, 14, 128, 14);

  cairo_destroy(cr);
  const cairo_status_t written = cairo_surface_write_to_png(surface, argv[3]);
  cairo_surface_destroy(surface);
  g_object_unref(context);
  g_object_unref(map);
  FcConfigDestroy(config);
  if (written != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "vesk-widget-floor: %s\n", cairo_status_to_string(written));
    return 1;
  }
  return flagDrawn ? 0 : 1;
}
