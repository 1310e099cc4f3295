/*
 * Turns styled runs into placed lines and, when asked, into one RGBA picture. LayoutText works in
 * passes: runs become tokens, tokens fill lines, each line's tokens merge into segments, and the
 * lines then get their vertical and horizontal places. Each pass reads what the one before it
 * filled in, so their order matters. Styles are kept once in a list and referred to by index, with
 * the text's own style at index 0. Measuring and drawing share every step up to the early return,
 * so both give the same sizes and caret.
 */
#include "platform/ui/internal/text_layout.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/internal/font_library.h"

namespace engine::ui_internal {
namespace {

struct ResolvedStyle {
  bool bold;
  bool italic;
  int size;
  Color32 color;
  friend bool operator==(const ResolvedStyle&, const ResolvedStyle&) = default;
};

enum class TokenKind { kWord, kSpace, kNewline };

// `style` is an index into LayoutText's style list, not a pointer, because that list may grow
// while tokens are made. `width` stays 0 for a newline.
struct Token {
  std::string text;
  std::size_t style;
  TokenKind kind;
  int width = 0;
};

struct Segment {
  std::string text;
  std::size_t style;
  int x = 0;
  int width = 0;
};

// Filled in stages: tokens while wrapping, then segments and metrics, then `top`, and `offset`
// last, since that needs the width of the widest line.
struct Line {
  std::vector<Token> tokens;
  std::vector<Segment> segments;
  int width = 0;
  int height = 0;
  int ascent = 0;
  int top = 0;
  int offset = 0;
};

// Bytes in the UTF-8 sequence that `lead` opens. A continuation or invalid byte counts as 1, so a
// caller stepping through bad text still moves on.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xe) return 3;
  if ((lead >> 3) == 0x1e) return 4;
  return 1;
}

// A missing font measures as 0, so layout can go on without it.
int Measure(TTF_Font* font, const std::string& text) {
  if (!font || text.empty()) return 0;
  int w = 0;
  TTF_SizeUTF8(font, text.c_str(), &w, nullptr);
  return w;
}

// Draws white glyphs into `dst` (RGBA, rows top first) in `color`, blending over what is there.
void Composite(std::vector<std::uint8_t>& dst, int dstWidth, int dstHeight, SDL_Surface* glyphs, int x, int y,
               Color32 color) {
  // The loop below takes alpha from the top byte of a 32-bit pixel, so other formats are converted
  // first; the copy is freed at the end and `glyphs` stays the caller's.
  SDL_Surface* src = glyphs;
  if (glyphs->format->format != SDL_PIXELFORMAT_ARGB8888) {
    src = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!src) return;
  }
  SDL_LockSurface(src);
  for (int sy = 0; sy < src->h; ++sy) {
    const int dy = y + sy;
    if (dy < 0 || dy >= dstHeight) continue;
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(src->pixels) +
                                                             static_cast<std::ptrdiff_t>(sy) * src->pitch);
    for (int sx = 0; sx < src->w; ++sx) {
      const int dx = x + sx;
      if (dx < 0 || dx >= dstWidth) continue;
      const std::uint32_t coverage = row[sx] >> 24;
      if (coverage == 0) continue;
      const float a = static_cast<float>(coverage) / 255.0f * static_cast<float>(color.a) / 255.0f;
      std::uint8_t* d = dst.data() + (static_cast<std::size_t>(dy) * static_cast<std::size_t>(dstWidth) +
                                      static_cast<std::size_t>(dx)) *
                                         4;
      const float da = static_cast<float>(d[3]) / 255.0f;
      // Source-over with colour that is not premultiplied, hence the division by outA: a = 0.5 on
      // an empty pixel gives outA = 0.5 and stores the full text colour with alpha 128.
      const float outA = a + da * (1.0f - a);
      auto blend = [&](std::uint8_t s, std::uint8_t dc) {
        return static_cast<std::uint8_t>(
            std::lround((static_cast<float>(s) * a + static_cast<float>(dc) * da * (1.0f - a)) / outA));
      };
      d[0] = blend(color.r, d[0]);
      d[1] = blend(color.g, d[1]);
      d[2] = blend(color.b, d[2]);
      d[3] = static_cast<std::uint8_t>(std::lround(outA * 255.0f));
    }
  }
  SDL_UnlockSurface(src);
  if (src != glyphs) SDL_FreeSurface(src);
}

}  // namespace

TextBlock LayoutText(FontLibrary& fonts, const LayoutRequest& request, bool draw) {
  TextBlock block;
  std::vector<ResolvedStyle> styles;
  auto styleIndex = [&styles](const ResolvedStyle& s) {
    for (std::size_t i = 0; i < styles.size(); ++i) {
      if (styles[i] == s) return i;
    }
    styles.push_back(s);
    return styles.size() - 1;
  };
  const Color32 baseColor = request.color.To32();
  const ResolvedStyle baseStyle{request.bold, request.italic, std::max(1, request.pixelSize), baseColor};
  styleIndex(baseStyle);
  auto fontOf = [&](std::size_t style) {
    return fonts.Get(styles[style].bold, styles[style].italic, styles[style].size);
  };

  // Words, spaces and line breaks, each with its style.
  std::vector<Token> tokens;
  for (const TextRun& run : request.runs) {
    ResolvedStyle s = baseStyle;
    s.bold = s.bold || run.style.bold;
    s.italic = s.italic || run.style.italic;
    // Only <size=N> needs converting, as request.pixelSize is already in pixels: 20 units at 1.5
    // pixels per unit give 30.
    if (run.style.size)
      s.size = std::max(
          1, static_cast<int>(std::lround(static_cast<float>(*run.style.size) * request.pixelsPerUnit)));
    if (run.style.color) s.color = run.style.color->To32();
    const std::size_t style = styleIndex(s);
    const std::string& t = run.text;
    for (std::size_t i = 0; i < t.size();) {
      if (t[i] == '\n') {
        tokens.push_back({"\n", style, TokenKind::kNewline});
        ++i;
        continue;
      }
      if (t[i] == '\r') {
        ++i;
        continue;
      }
      const bool space = t[i] == ' ' || t[i] == '\t';
      std::size_t j = i;
      while (j < t.size() && t[j] != '\n' && t[j] != '\r' && (t[j] == ' ' || t[j] == '\t') == space) ++j;
      std::string piece = t.substr(i, j - i);
      if (space) std::replace(piece.begin(), piece.end(), '\t', ' ');
      tokens.push_back({std::move(piece), style, space ? TokenKind::kSpace : TokenKind::kWord});
      i = j;
    }
  }
  for (Token& token : tokens) {
    TTF_Font* font = fontOf(token.style);
    if (!font) block.fontMissing = true;
    if (token.kind != TokenKind::kNewline) token.width = Measure(font, token.text);
  }

  // Fill lines.
  std::vector<Line> lines(1);
  const float limit = request.wrapWidth.value_or(1e30f);
  auto lineWidth = [](const Line& line) {
    int w = 0;
    for (const Token& t : line.tokens) w += t.width;
    return w;
  };
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    Token token = tokens[k];
    if (token.kind == TokenKind::kNewline) {
      // Opens a line even when nothing follows, so text ending in a newline has an empty last line
      // for the caret.
      lines.push_back({});
      continue;
    }
    Line* line = &lines.back();
    const int used = lineWidth(*line);
    if (token.kind == TokenKind::kSpace) {
      line->tokens.push_back(token);
      continue;
    }
    const bool hasWord = std::any_of(line->tokens.begin(), line->tokens.end(),
                                     [](const Token& t) { return t.kind == TokenKind::kWord; });
    // With a limit of 100, a word of 70 and a space of 10, a word of 30 would reach 110, so it
    // moves down and the space before it is dropped. Requiring a word on the line keeps leading
    // spaces from leaving a blank line behind.
    if (request.wrapWidth && static_cast<float>(used + token.width) > limit && hasWord) {
      while (!line->tokens.empty() && line->tokens.back().kind == TokenKind::kSpace) line->tokens.pop_back();
      lines.push_back({});
      line = &lines.back();
    }
    if (request.wrapWidth && static_cast<float>(token.width) > limit) {
      // A word longer than the line is broken between characters.
      TTF_Font* font = fontOf(token.style);
      std::string piece;
      for (std::size_t i = 0; i < token.text.size();) {
        const std::size_t n = Utf8Length(static_cast<unsigned char>(token.text[i]));
        const std::string next = piece + token.text.substr(i, n);
        // A non-empty piece is required before breaking, so the loop places at least one character
        // at a time and advances even when the limit is narrower than a glyph.
        if (!piece.empty() && static_cast<float>(lineWidth(*line) + Measure(font, next)) > limit) {
          line->tokens.push_back({piece, token.style, TokenKind::kWord, Measure(font, piece)});
          lines.push_back({});
          line = &lines.back();
          piece = token.text.substr(i, n);
        } else {
          piece = next;
        }
        i += n;
      }
      if (!piece.empty())
        line->tokens.push_back({piece, token.style, TokenKind::kWord, Measure(font, piece)});
      continue;
    }
    line->tokens.push_back(token);
  }

  // Metrics and segments.
  TTF_Font* baseFont = fontOf(0);
  const int baseSkip = baseFont ? TTF_FontLineSkip(baseFont) : request.pixelSize;
  const int baseAscent = baseFont ? TTF_FontAscent(baseFont) : request.pixelSize;
  for (Line& line : lines) {
    // Trailing spaces take no room, so right and centred lines line up on their last letter.
    while (!line.tokens.empty() && line.tokens.back().kind == TokenKind::kSpace && &line != &lines.back()) {
      line.tokens.pop_back();
    }
    // An empty line takes the base font's height; a line with tokens starts from 0, so smaller
    // text can make it lower than that.
    line.height = baseSkip;
    line.ascent = baseAscent;
    if (!line.tokens.empty()) {
      line.height = 0;
      line.ascent = 0;
    }
    for (const Token& t : line.tokens) {
      if (TTF_Font* f = fontOf(t.style)) {
        line.height = std::max(line.height, TTF_FontLineSkip(f));
        line.ascent = std::max(line.ascent, TTF_FontAscent(f));
      }
      if (line.segments.empty() || line.segments.back().style != t.style) {
        line.segments.push_back({t.text, t.style});
      } else {
        line.segments.back().text += t.text;
      }
    }
    int x = 0;
    for (Segment& s : line.segments) {
      s.x = x;
      // Measured again as one string, because kerning can make the joined text differ from the sum
      // of its token widths.
      s.width = Measure(fontOf(s.style), s.text);
      x += s.width;
    }
    line.width = x;
  }

  // Vertical placement, dropping lines that do not fit.
  int y = 0;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Spacing scales the height of the line above: heights of 20 at spacing 1.5 put the tops at 0,
    // 30 and 60, and nothing is added after the last line.
    const int advance =
        i == 0 ? 0
               : static_cast<int>(std::lround(static_cast<float>(lines[i - 1].height) * request.lineSpacing));
    const int top = y + advance;
    // Half a pixel of overrun is accepted. With maxHeight 50 and lines of 20 at spacing 1, the
    // third would end at 60 and is dropped with all that follow.
    if (request.maxHeight && i > 0 && static_cast<float>(top + lines[i].height) > *request.maxHeight + 0.5f) {
      block.fits = false;
      break;
    }
    lines[i].top = top;
    y = top;
    shown = i + 1;
  }
  // The first line is never dropped, so front() and back() below are valid.
  lines.resize(shown);
  if (request.maxHeight && static_cast<float>(lines.front().height) > *request.maxHeight + 0.5f)
    block.fits = false;
  for (const Line& line : lines) {
    block.width = std::max(block.width, line.width);
    if (request.wrapWidth && static_cast<float>(line.width) > limit + 0.5f) block.fits = false;
  }
  block.height = lines.back().top + lines.back().height;
  for (Line& line : lines) {
    line.offset =
        static_cast<int>(std::lround(static_cast<float>(block.width - line.width) * request.alignX));
  }
  const Line& last = lines.back();
  block.caretX = static_cast<float>(last.offset + last.width);
  block.caretY = static_cast<float>(last.top);
  block.caretHeight = static_cast<float>(last.height);

  if (!draw || block.width <= 0 || block.height <= 0) return block;
  std::vector<std::uint8_t> pixels(
      static_cast<std::size_t>(block.width) * static_cast<std::size_t>(block.height) * 4, 0);
  bool any = false;
  for (const Line& line : lines) {
    for (const Segment& s : line.segments) {
      // Skipping blank segments leaves `any` false for text made of spaces, so no texture is
      // created.
      if (s.text.find_first_not_of(' ') == std::string::npos) continue;
      TTF_Font* font = fontOf(s.style);
      if (!font) continue;
      SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, s.text.c_str(), SDL_Color{255, 255, 255, 255});
      if (!glyphs) continue;
      const int baseline = line.top + line.ascent;
      // Each font's ascent is taken off a shared baseline, so mixed sizes align: in a line with
      // ascent 30, a font with ascent 12 is drawn 18 below the top.
      Composite(pixels, block.width, block.height, glyphs, line.offset + s.x, baseline - TTF_FontAscent(font),
                styles[s.style].color);
      SDL_FreeSurface(glyphs);
      any = true;
    }
  }
  if (any) block.image = Texture::Create(block.width, block.height, pixels);
  return block;
}

}  // namespace engine::ui_internal
