/*
 * Turns SVG path data into a drawing path and keeps the result in a process-wide cache. On a cache
 * miss, path runs a Parser, which takes a command letter and lets that command read numbers from
 * the Reader until a letter or unreadable input stops it. The current point, the subpath start and
 * the last control point carry over between segments, so a segment must update them along with the
 * path. Malformed data is not reported; the path holds the segments that could be read.
 */
#include "VeskWidgets/SVGPath.hpp"

#include <locale.h>
#include <stdlib.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <optional>
#include <system_error>

namespace vesk::SVGPath {

using platform::Path;
using platform::Point;

namespace {

constexpr double pi = 3.141592653589793;

// The "C" locale, so a process running under a comma-decimal locale still
// reads "2.5" as two and a half. Numbers are never read in a null locale:
// when it cannot be made (out of memory), this throws, and the next call
// tries again.
locale_t cLocale() {
  static const locale_t locale = [] {
    const locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (made == static_cast<locale_t>(nullptr)) {
      throw std::system_error(errno, std::generic_category(), "newlocale");
    }
    return made;
  }();
  return locale;
}

// Reads the text as Unicode code points; a byte that starts no valid UTF-8
// sequence reads as U+FFFD on its own, which no rule accepts.
struct Reader {
  std::string_view text;
  std::size_t pos = 0;

  bool atEnd() const { return pos >= text.size(); }

  // The code point at the read position and its length in bytes.
  std::pair<char32_t, std::size_t> peek() const {
    // The cast matters where char is signed, as bytes from 0x80 up would turn negative and fail
    // the tests below. Callers check atEnd first, because the byte at pos is read without a bounds
    // test.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) return {b0, 1};
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // The lead byte gives the sequence length and the top bits of the code point; minimum is the
    // lowest value that needs that many bytes.
    if ((b0 & 0xE0) == 0xC0) { length = 2; cp = b0 & 0x1F; minimum = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { length = 3; cp = b0 & 0x0F; minimum = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { length = 4; cp = b0 & 0x07; minimum = 0x10000; }
    else return {0xFFFD, 1};
    if (pos + length > text.size()) return {0xFFFD, 1};
    for (std::size_t i = 1; i < length; ++i) {
      const unsigned char b = byte(pos + i);
      if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
      cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are refused: the bytes C0 AF decode to
    // 0x2F, which is below the two-byte minimum of 0x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1};
    return {cp, length};
  }

  static bool isSeparator(char32_t c) { return c == ' ' || c == ',' || c == '\n' || c == '\t' || c == '\r'; }
  static bool isLetter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // A letter outside ASCII also ends a run of numbers; runCommand then refuses it as a command,
    // which ends the parse.
    return u_isalpha(static_cast<UChar32>(c));
  }
  static bool isNumeric(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    // Such a character is gathered into the number although strtod_l cannot read it, so the whole
    // number is refused instead of being cut short before it.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
  }

  void skipSeparators() {
    while (!atEnd() && isSeparator(static_cast<unsigned char>(text[pos]))) ++pos;
  }

  // After the separators: true when a letter follows (the end of the text
  // counts as no letter).
  bool letterAhead() {
    skipSeparators();
    // At the end of the text this is false, so the loops that test it go round once more and stop
    // on the missing number.
    return !atEnd() && isLetter(peek().first);
  }

  // Gathers the longest run of characters that may form a number, then converts it in one go. No
  // separator is needed where the syntax itself splits: "1.5.5" reads as 1.5 and then .5, and
  // "10-4" as 10 and then -4. A failed read does not move the position back.
  std::optional<double> number() {
    skipSeparators();
    if (atEnd()) return std::nullopt;
    const std::size_t begin = pos;
    bool hasDigit = false, hasDot = false, hasExponent = false;
    while (!atEnd()) {
      const auto [c, length] = peek();
      if (c == '+' || c == '-') {
        const bool afterExponentMark = pos > begin && (text[pos - 1] == 'e' || text[pos - 1] == 'E');
        // A sign inside the run starts the next number unless it follows the exponent mark, so
        // "1e-5" stays whole.
        if (pos != begin && !afterExponentMark) break;
      } else if (c == '.') {
        if (hasDot || hasExponent) break;
        hasDot = true;
      } else if (c == 'e' || c == 'E') {
        if (!hasDigit) return std::nullopt;
        hasExponent = true;
      } else if (isNumeric(c)) {
        hasDigit = true;
      } else {
        break;
      }
      pos += length;
    }
    if (!hasDigit) return std::nullopt;
    const std::string gathered(text.substr(begin, pos - begin));
    char* end = nullptr;
    const double value = strtod_l(gathered.c_str(), &end, cLocale());
    // The conversion must use up the whole run: for "1e" it stops after the 1, so the number is
    // refused.
    if (end != gathered.c_str() + gathered.size()) return std::nullopt;
    return value;
  }

  // An arc flag: exactly one character, "0" or "1"; anything else is left unread.
  std::optional<bool> flag() {
    skipSeparators();
    if (atEnd()) return std::nullopt;
    // Taking a single character lets flags be packed together: in "a5 5 0 0110 10" the flags are 0
    // and 1, and the end point is (10, 10). Read as a number, "0110" would swallow all of it.
    const char c = text[pos];
    if (c != '0' && c != '1') return std::nullopt;
    ++pos;
    return c == '1';
  }
};

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
// Mirrors the control point through the other point: (2, 3) about (5, 5) gives (8, 7).
Point reflected(Point control, Point about) { return {2 * about.x - control.x, 2 * about.y - control.y}; }

double angleBetween(Point a, Point b) {
  const double lengths = std::hypot(a.x, a.y) * std::hypot(b.x, b.y);
  if (lengths == 0) return 0;
  // Rounding can push the quotient just past 1 or -1, where acos gives NaN, hence the clamp. The
  // cross product below supplies the sign, so turning from (1, 0) to (0, 1) is positive.
  const double angle = std::acos(std::clamp((a.x * b.x + a.y * b.y) / lengths, -1.0, 1.0));
  return a.x * b.y - a.y * b.x < 0 ? -angle : angle;
}

// Endpoint-to-centre conversion, then one cubic per quarter turn at most.
void addArc(Path& path, Point p1, double rx, double ry, double rotationDegrees, bool largeArc, bool sweep,
            Point p2) {
  if (p1 == p2) return;
  // A zero radius would divide by zero further down, so the arc becomes a straight line.
  if (rx == 0 || ry == 0) {
    path.lineTo(p2);
    return;
  }
  rx = std::abs(rx);
  ry = std::abs(ry);
  const double phi = rotationDegrees * pi / 180;
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  const double dx = (p1.x - p2.x) / 2, dy = (p1.y - p2.y) / 2;
  // Half the chord is turned into the ellipse's own axes, which lets the centre be found as if
  // there were no rotation.
  const double x1 = cosPhi * dx + sinPhi * dy;
  const double y1 = cosPhi * dy - sinPhi * dx;

  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // Above 1 the radii are too short to span the end points, so both grow by the same factor until
  // they just fit. With both radii 3 and the points 10 apart, lambda is 25/9 and the radii become
  // 5.
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  double coefficient = 0;
  if (denominator != 0) {
    // After that scaling the numerator is close to zero and rounding may make it negative; the
    // clamp keeps NaN out of the square root.
    coefficient = std::sqrt(std::max(0.0, rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1) / denominator);
  }
  // Two ellipses pass through both points, and the two flags together choose which centre is used.
  if (largeArc == sweep) coefficient = -coefficient;
  const double cxr = coefficient * (rx * y1 / ry);
  const double cyr = coefficient * (-ry * x1 / rx);
  const double cx = cosPhi * cxr - sinPhi * cyr + (p1.x + p2.x) / 2;
  const double cy = sinPhi * cxr + cosPhi * cyr + (p1.y + p2.y) / 2;

  const Point u{(x1 - cxr) / rx, (y1 - cyr) / ry};
  const Point v{(-x1 - cxr) / rx, (-y1 - cyr) / ry};
  const double theta1 = angleBetween({1, 0}, u);
  double delta = angleBetween(u, v);
  // The angle between the vectors takes the short way round, so a full turn is added or removed
  // when the sweep flag asks for the other direction: -90 degrees with sweep set becomes 270.
  if (sweep && delta < 0) delta += 2 * pi;
  if (!sweep && delta > 0) delta -= 2 * pi;
  // Out-of-range numbers ("1e999" reads as infinity) leave no arc to compute;
  // a straight line keeps the end point and avoids an undefined segment count.
  if (!std::isfinite(delta) || !std::isfinite(theta1) || !std::isfinite(cx) || !std::isfinite(cy) ||
      !std::isfinite(rx) || !std::isfinite(ry)) {
    path.lineTo(p2);
    return;
  }

  // A half turn gives two segments; the minimum of one avoids dividing by zero when delta is 0.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (pi / 2))));
  const double step = delta / segments;
  // The handle length that makes a cubic follow the arc, about 0.552 of the radius for a quarter
  // turn. It is negative for a negative step, so the handles follow the direction of travel.
  const double t = 4.0 / 3.0 * std::tan(step / 4);
  const auto at = [&](double theta) {
    return Point{cx + rx * cosPhi * std::cos(theta) - ry * sinPhi * std::sin(theta),
                 cy + rx * sinPhi * std::cos(theta) + ry * cosPhi * std::sin(theta)};
  };
  // The derivative of the point function by angle, which gives the tangent along which the handles
  // are laid.
  const auto direction = [&](double theta) {
    return Point{-rx * cosPhi * std::sin(theta) - ry * sinPhi * std::cos(theta),
                 -rx * sinPhi * std::sin(theta) + ry * cosPhi * std::cos(theta)};
  };
  for (int k = 0; k < segments; ++k) {
    const double a = theta1 + k * step;
    const double b = a + step;
    const Point pa = at(a), da = direction(a), pb = at(b), db = direction(b);
    path.curveTo(pb, {pa.x + t * da.x, pa.y + t * da.y}, {pb.x - t * db.x, pb.y - t * db.y});
  }
}

// Holds the reading state for one text. run moves the path out, so a parser serves one run, and
// the text must stay alive during it.
class Parser {
 public:
  explicit Parser(std::string_view data) : in_{data} {}

  Path run() {
    for (;;) {
      in_.skipSeparators();
      if (in_.atEnd()) break;
      const std::size_t passStart = in_.pos;
      bool readLetter = false;
      const auto [c, length] = in_.peek();
      if (Reader::isLetter(c)) {
        command_ = c;
        in_.pos += length;
        readLetter = true;
      } else if (!command_) {
        // Numbers before the first command, or directly after a closepath, have no command to
        // belong to and end the parse.
        break;
      }
      if (!runCommand()) break;
      // A pass that read no letter and moved nowhere would repeat forever. In "L1 1 ;" the second
      // pass stops at the semicolon and ends here.
      if (!readLetter && in_.pos == passStart) break;
    }
    return std::move(path_);
  }

 private:
  // Runs the current command over as many segments as the data holds; false
  // when the whole parse is over.
  bool runCommand() {
    const char32_t letter = *command_;
    const bool relative = letter >= 'a' && letter <= 'z';
    // Letters outside ASCII map to 0 and so reach the default case; tolower is not defined for
    // such values.
    const char32_t kind = letter < 0x80 ? static_cast<char32_t>(std::tolower(static_cast<int>(letter))) : 0;
    switch (kind) {
      case 'm': return moveCommand(relative, letter);
      case 'l':
      case 'h':
      case 'v': lineCommand(kind, relative); return true;
      case 'c':
      case 's':
      case 'q':
      case 't':
      case 'a': curveCommand(kind, relative); return true;
      case 'z':
        path_.closeSubpath();
        // Closing returns to the subpath's start, so a relative command that follows is measured
        // from there.
        current_ = subpathStart_;
        command_.reset();
        forgetControls();
        return true;
      default: return false;
    }
  }

  bool moveCommand(bool relative, char32_t letter) {
    const auto x = in_.number();
    const auto y = x ? in_.number() : std::nullopt;
    // A move without a full pair ends the whole parse, whereas the line and curve commands only
    // stop their own loop.
    if (!x || !y) return false;
    current_ = subpathStart_ = relative ? current_ + Point{*x, *y} : Point{*x, *y};
    path_.moveTo(current_);
    // Further pairs after a move are lines: "m1 1 2 2" moves to (1, 1) and draws to (3, 3).
    while (!in_.letterAhead()) {
      const auto lx = in_.number();
      const auto ly = lx ? in_.number() : std::nullopt;
      if (!lx || !ly) break;
      current_ = relative ? current_ + Point{*lx, *ly} : Point{*lx, *ly};
      path_.lineTo(current_);
    }
    command_ = letter == 'm' ? U'l' : U'L';
    forgetControls();
    return true;
  }

  void lineCommand(char32_t kind, bool relative) {
    forgetControls();
    while (!in_.letterAhead()) {
      // Starting from the current point lets h and v change one coordinate and keep the other.
      Point target = current_;
      if (kind == 'l') {
        const auto x = in_.number();
        const auto y = x ? in_.number() : std::nullopt;
        if (!x || !y) return;
        target = relative ? current_ + Point{*x, *y} : Point{*x, *y};
      } else {
        const auto value = in_.number();
        if (!value) return;
        if (kind == 'h') target.x = relative ? current_.x + *value : *value;
        else target.y = relative ? current_.y + *value : *value;
      }
      path_.lineTo(target);
      current_ = target;
    }
  }

  // Reads `count` numbers as points relative to the segment's start when
  // `relative`; false when one is missing.
  bool readPoints(Point* out, int count, bool relative) {
    for (int i = 0; i < count; ++i) {
      const auto x = in_.number();
      const auto y = x ? in_.number() : std::nullopt;
      if (!x || !y) return false;
      // Every point of a segment is measured from current_, which moves only once the segment is
      // complete; a segment with a missing number adds nothing to the path.
      out[i] = relative ? current_ + Point{*x, *y} : Point{*x, *y};
    }
    return true;
  }

  void curveCommand(char32_t kind, bool relative) {
    while (!in_.letterAhead()) {
      if (!curveSegment(kind, relative)) return;
    }
  }

  bool curveSegment(char32_t kind, bool relative) {
    Point p[3];
    switch (kind) {
      case 'c':
        if (!readPoints(p, 3, relative)) return false;
        path_.curveTo(p[2], p[0], p[1]);
        rememberCubic(p[1]);
        current_ = p[2];
        return true;
      case 's': {
        if (!readPoints(p, 2, relative)) return false;
        // Without a cubic just before, the first control point falls on the current point.
        const Point first = lastCubic_ ? reflected(*lastCubic_, current_) : current_;
        path_.curveTo(p[1], first, p[0]);
        rememberCubic(p[0]);
        current_ = p[1];
        return true;
      }
      case 'q':
        if (!readPoints(p, 2, relative)) return false;
        path_.quadCurveTo(p[1], p[0]);
        rememberQuad(p[0]);
        current_ = p[1];
        return true;
      case 't': {
        if (!readPoints(p, 1, relative)) return false;
        const Point control = lastQuad_ ? reflected(*lastQuad_, current_) : current_;
        path_.quadCurveTo(p[0], control);
        // The derived control is stored too, so a chain of t segments keeps reflecting from one to
        // the next.
        rememberQuad(control);
        current_ = p[0];
        return true;
      }
      default: {
        const auto rx = in_.number();
        const auto ry = rx ? in_.number() : std::nullopt;
        const auto rotation = ry ? in_.number() : std::nullopt;
        const auto largeArc = rotation ? in_.flag() : std::nullopt;
        const auto sweep = largeArc ? in_.flag() : std::nullopt;
        // Each value is read only if the one before it was present, so a present sweep means that
        // all five can be dereferenced.
        if (!sweep || !readPoints(p, 1, relative)) return false;
        addArc(path_, current_, *rx, *ry, *rotation, *largeArc, *sweep, p[0]);
        forgetControls();
        current_ = p[0];
        return true;
      }
    }
  }

  // Remembering one kind of control clears the other, so s does not reflect a quadratic's control
  // and t does not reflect a cubic's.
  void rememberCubic(Point control) {
    lastCubic_ = control;
    lastQuad_.reset();
  }
  void rememberQuad(Point control) {
    lastQuad_ = control;
    lastCubic_.reset();
  }
  void forgetControls() {
    lastCubic_.reset();
    lastQuad_.reset();
  }

  Reader in_;
  Path path_;
  Point current_;
  Point subpathStart_;
  // Empty before the first command and after a closepath.
  std::optional<char32_t> command_;
  std::optional<Point> lastCubic_;
  std::optional<Point> lastQuad_;
};

}  // namespace

Path parse(std::string_view data) { return Parser(data).run(); }

Cache& Cache::shared() {
  // Leaked on purpose: glyphs may be drawn from other threads during exit.
  static Cache* const cache = new Cache();
  return *cache;
}

Path path(std::string_view data) {
  Cache& cache = Cache::shared();
  {
    std::lock_guard<std::mutex> guard(cache.lock);
    if (const auto found = cache.storage.find(data); found != cache.storage.end()) return found->second;
  }
  // Parsing runs outside the lock so that other threads are not held up. Two threads may parse the
  // same text at once; the later one replaces the entry with an equal path.
  Path parsed = parse(data);
  std::lock_guard<std::mutex> guard(cache.lock);
  cache.storage.insert_or_assign(std::string(data), parsed);
  return parsed;
}

}  // namespace vesk::SVGPath
