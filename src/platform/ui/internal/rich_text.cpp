/*
 * Splits markup into runs of text that each have one style. ParseRichText offers each '<' to
 * ReadTag: a valid tag changes the list of open tags, and anything else stays in the output as
 * plain text. StripRichText joins the runs of the same parse, so both agree on what counts as
 * markup.
 */
#include "platform/ui/internal/rich_text.h"

#include <charconv>

namespace engine::ui_internal {
namespace {

enum class TagKind { kColor, kBold, kItalic, kSize };

// Only opening colour and size tags carry a value; in the others both optionals stay empty.
struct Tag {
  TagKind kind;
  bool closing;
  std::optional<Color> color;
  std::optional<int> size;
  std::size_t length;  // characters of markup, '<' to '>'
};

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Reads a tag starting at text[0] == '<'.
std::optional<Tag> ReadTag(std::string_view text) {
  const std::size_t close = text.find('>');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view body = text.substr(1, close - 1);
  const bool closing = !body.empty() && body.front() == '/';
  if (closing) body.remove_prefix(1);
  const std::size_t eq = body.find('=');
  // Without an equals sign eq is npos, and substr then takes the whole body as the name.
  const std::string_view name = body.substr(0, eq);
  const std::string_view value =
      eq == std::string_view::npos ? std::string_view() : Unquote(body.substr(eq + 1));
  Tag tag{TagKind::kBold, closing, std::nullopt, std::nullopt, close + 1};
  if (name == "b" || name == "i") {
    if (eq != std::string_view::npos) return std::nullopt;
    tag.kind = name == "b" ? TagKind::kBold : TagKind::kItalic;
    return tag;
  }
  if (name == "color") {
    tag.kind = TagKind::kColor;
    if (closing) return eq == std::string_view::npos ? std::optional<Tag>(tag) : std::nullopt;
    tag.color = Color::FromHtml(value);
    return tag.color ? std::optional<Tag>(tag) : std::nullopt;
  }
  if (name == "size") {
    tag.kind = TagKind::kSize;
    if (closing) return eq == std::string_view::npos ? std::optional<Tag>(tag) : std::nullopt;
    int size = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
    // The number must fill the whole value: "20px" stops parsing at the "p", so the tag is refused
    // and shown as text. Values too large for an int report an error and are refused too.
    if (error != std::errc() || end != value.data() + value.size() || size <= 0 || size > 1000)
      return std::nullopt;
    tag.size = size;
    return tag;
  }
  return std::nullopt;
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view markup) {
  std::vector<TextRun> runs;
  std::vector<Tag> open;
  // Goes from the outermost tag to the innermost, so an inner colour or size wins and the outer
  // one returns once the inner closes. Bold opened twice lasts until both are closed.
  auto style = [&open] {
    RunStyle s;
    for (const Tag& t : open) {
      if (t.kind == TagKind::kBold) s.bold = true;
      if (t.kind == TagKind::kItalic) s.italic = true;
      if (t.kind == TagKind::kColor) s.color = t.color;
      if (t.kind == TagKind::kSize) s.size = t.size;
    }
    return s;
  };
  auto append = [&runs](std::string_view piece, const RunStyle& s) {
    if (piece.empty()) return;
    // Text split at a '<' that is no tag is joined again here: "a < b" arrives as "a " and "< b"
    // but makes one run.
    if (!runs.empty() && runs.back().style == s) {
      runs.back().text.append(piece);
    } else {
      runs.push_back({std::string(piece), s});
    }
  };
  std::size_t i = 0;
  while (i < markup.size()) {
    if (markup[i] == '<') {
      if (auto tag = ReadTag(markup.substr(i))) {
        bool consumed = true;
        if (tag->closing) {
          // Closes the innermost open tag of its kind; a closing tag with nothing to close is text.
          auto it = open.rbegin();
          while (it != open.rend() && it->kind != tag->kind) ++it;
          if (it == open.rend()) {
            consumed = false;
          } else {
            // A reverse iterator's base lies one element further on, hence the step before
            // converting. Tags opened later stay open, so closing bold around an open italic
            // leaves the italic on.
            open.erase(std::next(it).base());
          }
        } else {
          open.push_back(*tag);
        }
        if (consumed) {
          i += tag->length;
          continue;
        }
      }
    }
    // Searching from i + 1 passes over a refused '<', which is appended with the text after it, so
    // the loop moves on at least one character.
    const std::size_t next = markup.find('<', i + 1);
    const std::size_t end = next == std::string_view::npos ? markup.size() : next;
    append(markup.substr(i, end - i), style());
    i = end;
  }
  return runs;
}

std::string StripRichText(std::string_view markup) {
  std::string out;
  for (const TextRun& run : ParseRichText(markup)) out += run.text;
  return out;
}

}  // namespace engine::ui_internal
