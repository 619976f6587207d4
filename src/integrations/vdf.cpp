/*
 * Turns KeyValues text into a tree of Vdf blocks in two passes: lex makes a flat token list, and
 * parse_vdf pairs keys with strings or blocks using its own stack of open blocks. Malformed text
 * is never reported; the reader keeps what it has built. Both the parser and the destructor avoid
 * recursion, so nesting depth costs heap and not call stack.
 */
#include "integrations/steam.hpp"
#include "utf8.hpp"

namespace corvel::integrations::steam {
namespace {

// Only key is folded, so word must be given in lower case: "AppState" matches "appstate", but not
// the reverse.
bool key_is(std::string_view key, std::string_view word) {
  if (key.size() != word.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

enum class TokKind { string, open, close };
struct Tok {
  TokKind kind;
  std::string text;
};

std::vector<Tok> lex(std::string_view t) {
  std::vector<Tok> toks;
  std::size_t i = 0;
  while (i < t.size()) {
    if (std::size_t n = utf8::white_space_len(t, i)) {
      i += n;
      continue;
    }
    char c = t[i];
    if (c == '/') {
      if (i + 1 < t.size() && t[i + 1] == '/') {
        auto nl = t.find('\n', i);
        i = nl == std::string_view::npos ? t.size() : nl + 1;
      } else {
        ++i;  // a lone slash is dropped
      }
      continue;
    }
    if (c == '{' || c == '}') {
      toks.push_back({c == '{' ? TokKind::open : TokKind::close, {}});
      ++i;
      continue;
    }
    std::string text;
    if (c == '"') {
      ++i;
      while (i < t.size() && t[i] != '"') {
        if (t[i] == '\\') {
          if (++i >= t.size()) break;
          // A backslash before n or t gives a line feed or a tab; before anything else it yields
          // that character, so an escaped quote does not end the string.
          text += t[i] == 'n' ? '\n' : t[i] == 't' ? '\t' : t[i];
        } else {
          text += t[i];
        }
        ++i;
      }
      ++i;  // the closing quote, if any
    } else {
      std::size_t start = i;
      // The first character is none of these, so at least one is taken and the outer loop
      // advances. A slash inside a bare word is kept: a//b is one token.
      while (i < t.size() && t[i] != '"' && t[i] != '{' && t[i] != '}' &&
             !utf8::white_space_len(t, i))
        ++i;
      text.assign(t.substr(start, i - start));
    }
    toks.push_back({TokKind::string, std::move(text)});
  }
  return toks;
}

}  // namespace

Vdf::~Vdf() {
  // Nested blocks are moved to a flat list before their parent dies, so each destructor finds no
  // deeper block left to destroy.
  std::vector<Vdf> pending;
  for (auto& [k, v] : pairs)
    if (v.object) pending.push_back(std::move(v));
  pairs.clear();
  while (!pending.empty()) {
    Vdf v = std::move(pending.back());
    pending.pop_back();
    for (auto& [k, child] : v.pairs)
      if (child.object) pending.push_back(std::move(child));
    v.pairs.clear();
  }
}

const Vdf* Vdf::find(std::string_view word) const {
  for (const auto& [k, v] : pairs)
    if (key_is(k, word)) return &v;
  return nullptr;
}

Vdf parse_vdf(std::string_view text) {
  std::vector<Tok> toks = lex(text);
  struct Frame {
    Vdf block;
    std::string key;  // this block's key in its parent
  };
  std::vector<Frame> stack;
  stack.push_back({});
  stack.back().block.object = true;
  // Ends the innermost block, handing it to its parent.
  auto close_block = [&] {
    Frame done = std::move(stack.back());
    stack.pop_back();
    stack.back().block.pairs.emplace_back(std::move(done.key), std::move(done.block));
  };
  std::size_t pos = 0;
  while (pos < toks.size()) {
    Tok& tok = toks[pos];
    if (tok.kind == TokKind::close) {
      ++pos;
      if (stack.size() == 1) break;  // a stray close brace ends the reading
      close_block();
      continue;
    }
    if (tok.kind == TokKind::open) {
      ++pos;
      continue;
    }
    std::string key = std::move(tok.text);
    ++pos;
    if (pos >= toks.size()) break;
    Tok& next = toks[pos];
    if (next.kind == TokKind::string) {
      Vdf value;
      value.string = std::move(next.text);
      stack.back().block.pairs.emplace_back(std::move(key), std::move(value));
      ++pos;
    } else if (next.kind == TokKind::open) {
      ++pos;
      // For a { b c }, a waits in the new frame while b and c become a pair inside it; the close
      // brace then attaches the block to its parent under a.
      stack.push_back({});
      stack.back().block.object = true;
      stack.back().key = std::move(key);
    } else {
      // The key is dropped; the brace is left for the enclosing block, which it also ends.
      if (stack.size() == 1) break;
      close_block();
    }
  }
  while (stack.size() > 1) close_block();
  return std::move(stack.back().block);
}

}  // namespace corvel::integrations::steam
