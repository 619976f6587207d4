/*
 * Loads the game database with a streaming JSON reader instead of building a document tree first.
 * The parser calls DbReader for each token; a stack of places says what is allowed there, and a
 * callback returning false stops the parse. Finished parts move outward: an entry into its list, a
 * list into its table, a table or an app into the Db. Partial results are dropped on failure, and
 * db() shares one loaded copy.
 */
#include "process_scanner/games_db.hpp"

#include <nlohmann/json.hpp>

namespace corvel::process_scanner {
namespace {

// Streams the text straight into a Db, refusing anything outside the format:
// top level {apps, exe}; apps: id -> {n, i?, c?, s?}; exe: platform -> name -> [[pattern, id]...].
class DbReader {
 public:
  // Filled while parsing, so it holds a complete database only after sax_parse has returned true.
  Db db;

  bool null() { return scalar(Value::null, nullptr); }
  bool boolean(bool) { return scalar(Value::other, nullptr); }
  bool number_integer(nlohmann::json::number_integer_t) { return scalar(Value::other, nullptr); }
  bool number_unsigned(nlohmann::json::number_unsigned_t) { return scalar(Value::other, nullptr); }
  bool number_float(nlohmann::json::number_float_t, const std::string&) {
    return scalar(Value::other, nullptr);
  }
  // JSON text has no binary values, so this callback exists only because the parser's interface
  // requires it.
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool string(std::string& s) { return scalar(Value::string, &s); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  // The place on top of the stack decides what an opening brace means. For [["foo","7"]] under a
  // platform, the stack grows through top, exe, table, entries and entry.
  bool start_object(std::size_t) {
    switch (where()) {
      case Where::root:
        return push(Where::top);
      case Where::top:
        if (slot_ == Slot::apps) return push(Where::apps);
        if (slot_ == Slot::exe) return push(Where::exe);
        return skip();
      case Where::apps:
        // Both the app and its seen flags restart here, otherwise optional fields of the previous
        // app would leak into this one.
        app_ = App{};
        has_ = {};
        return push(Where::app);
      case Where::app:
        if (slot_ == Slot::ignore) return skip();
        return false;
      case Where::exe:
        table_ = ExeTable{};
        return push(Where::table);
      case Where::skip:
        // Inside an ignored value only the nesting depth is tracked, not the kind of bracket, as
        // the parser itself matches them.
        ++skip_depth_;
        return true;
      default:
        return false;
    }
  }

  bool start_array(std::size_t) {
    switch (where()) {
      case Where::top:
        // An array is accepted here only under an unknown key; "apps" and "exe" must be objects.
        if (slot_ == Slot::ignore) return skip();
        return false;
      case Where::app:
        if (slot_ == Slot::ignore) return skip();
        return false;
      case Where::table:
        entries_.clear();
        return push(Where::entries);
      case Where::entries:
        entry_count_ = 0;
        return push(Where::entry);
      case Where::skip:
        ++skip_depth_;
        return true;
      default:
        return false;
    }
  }

  bool key(std::string& k) {
    switch (where()) {
      case Where::top:
        if (k == "apps") return claim(Slot::apps, top_apps_);
        if (k == "exe") return claim(Slot::exe, top_exe_);
        // Unknown keys are tolerated at the top level and inside an app, and whatever value
        // follows is passed over.
        slot_ = Slot::ignore;
        return true;
      case Where::app:
        if (k == "n") return claim(Slot::n, has_.n);
        if (k == "i") return claim(Slot::i, has_.i);
        if (k == "c") return claim(Slot::c, has_.c);
        if (k == "s") return claim(Slot::s, has_.s);
        slot_ = Slot::ignore;
        return true;
      case Where::apps:
        // Ids, platforms and file names are kept until their value closes, because only then is
        // there something to insert.
        app_id_ = std::move(k);
        return true;
      case Where::exe:
        platform_ = std::move(k);
        return true;
      case Where::table:
        exe_name_ = std::move(k);
        return true;
      case Where::skip:
        return true;
      default:
        return false;
    }
  }

  bool end_object() {
    switch (where()) {
      case Where::top:
        // Both sections are required, though either may be an empty object.
        if (!top_apps_ || !top_exe_) return false;
        return pop();
      case Where::apps:
        return pop();
      case Where::app:
        // The name is the only required member of an app.
        if (!has_.n) return false;
        // A repeated app id replaces the earlier app, unlike a repeated known member, which claim
        // refuses. Repeated platforms and file names are replaced in the same way.
        db.apps.insert_or_assign(std::move(app_id_), std::move(app_));
        return pop();
      case Where::exe:
        return pop();
      case Where::table:
        db.exe.insert_or_assign(std::move(platform_), std::move(table_));
        return pop();
      case Where::skip:
        return leave_skip();
      default:
        return false;
    }
  }

  bool end_array() {
    switch (where()) {
      case Where::entries:
        table_.insert_or_assign(std::move(exe_name_), std::move(entries_));
        // A moved-from vector has no promised contents, so it is reset explicitly.
        entries_ = {};
        return pop();
      case Where::entry:
        // An entry with fewer than two strings is refused here; a third string is already refused
        // in scalar.
        if (entry_count_ != 2) return false;
        entries_.push_back(std::move(entry_));
        return pop();
      case Where::skip:
        return leave_skip();
      default:
        return false;
    }
  }

 private:
  enum class Where { root, top, apps, app, exe, table, entries, entry, skip };
  enum class Slot { none, apps, exe, n, i, c, s, ignore };
  enum class Value { null, string, other };

  // An empty stack means the outermost value has not been opened or has already closed.
  Where where() const { return stack_.empty() ? Where::root : stack_.back(); }
  bool push(Where w) {
    stack_.push_back(w);
    // The pending key belongs to the enclosing object, so it is cleared on entering and leaving a
    // level.
    slot_ = Slot::none;
    return true;
  }
  bool pop() {
    stack_.pop_back();
    slot_ = Slot::none;
    return true;
  }
  bool skip() {
    skip_depth_ = 1;
    stack_.push_back(Where::skip);
    return true;
  }
  bool leave_skip() {
    // For an ignored {"a":[1]} the depth goes 1, 2, 1, 0, and only at 0 does the enclosing place
    // return to the top of the stack.
    if (--skip_depth_ == 0) stack_.pop_back();
    return true;
  }
  // A known member given twice makes the text invalid.
  bool claim(Slot slot, bool& seen) {
    if (seen) return false;
    seen = true;
    slot_ = slot;
    return true;
  }

  // Takes every value that is not an object or array. The string pointer is null unless v is
  // Value::string, so the kind must be tested before it is read.
  bool scalar(Value v, std::string* s) {
    switch (where()) {
      case Where::top:
        return slot_ == Slot::ignore;
      case Where::app:
        switch (slot_) {
          case Slot::n:
            // Null is refused for the name, while the optional fields take it as absent.
            if (v != Value::string) return false;
            app_.n = std::move(*s);
            return true;
          case Slot::i:
            return optional_text(v, s, app_.i);
          case Slot::c:
            return optional_text(v, s, app_.c);
          case Slot::s:
            return optional_text(v, s, app_.s);
          case Slot::ignore:
            return true;
          default:
            return false;
        }
      case Where::entry:
        if (v != Value::string || entry_count_ >= 2) return false;
        (entry_count_++ == 0 ? entry_.first : entry_.second) = std::move(*s);
        return true;
      case Where::skip:
        return true;
      default:
        return false;
    }
  }

  static bool optional_text(Value v, std::string* s, std::optional<std::string>& out) {
    if (v == Value::null) {
      out.reset();
      return true;
    }
    if (v != Value::string) return false;
    out = std::move(*s);
    return true;
  }

  std::vector<Where> stack_;
  Slot slot_ = Slot::none;
  bool top_apps_ = false;
  bool top_exe_ = false;
  int skip_depth_ = 0;

  std::string app_id_;
  App app_;
  struct {
    bool n = false, i = false, c = false, s = false;
  } has_;

  std::string platform_;
  ExeTable table_;
  std::string exe_name_;
  std::vector<ExeEntry> entries_;
  ExeEntry entry_;
  int entry_count_ = 0;
};

}  // namespace

Db load_db(std::string_view text) {
  DbReader reader;
  // The final true makes the parse strict: text left over after the top-level object is an error.
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &reader,
                                            nlohmann::json::input_format_t::json, true);
  if (!ok) return Db{};
  return std::move(reader.db);
}

const Db& db() {
  // A function-local static: one parse, concurrent first callers wait for it.
  static const Db loaded = load_db(embedded_db_text());
  return loaded;
}

}  // namespace corvel::process_scanner
