// plugin:dialog|...: GTK message and file dialogs, shown without a nested loop; the call is
// answered from the dialog's response.
#include <gtk/gtk.h>

#include "addons.hpp"

namespace shell {
namespace {

// What the response handler needs once the command has returned: the responder, and how to shape
// the answer. It is allocated when the signal is connected and freed by on_response.
struct Pending {
  Responder responder;
  bool file = false, multiple = false;
  explicit Pending(Responder r, bool f = false, bool m = false)
      : responder(std::move(r)), file(f), multiple(m) {}
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  // Takes ownership back from the signal data. This holds because the dialog is destroyed below,
  // so the handler runs once for each dialog.
  std::unique_ptr<Pending> p(static_cast<Pending*>(data));
  if (!p->file) {
    // Closing the window sends a different response code and so answers false.
    p->responder.resolve(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
  } else if (response != GTK_RESPONSE_ACCEPT) {
    // Cancelling is a normal outcome and answers null, not a rejection.
    p->responder.resolve(nullptr);
  } else {
    // The list and its strings belong to the caller. The names are copied into the JSON before
    // both are freed.
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    OrderedJson paths = OrderedJson::array();
    for (GSList* f = files; f; f = f->next) paths.push_back(static_cast<const char*>(f->data));
    g_slist_free_full(files, g_free);
    // With multiple set, the answer is an array even for one file; otherwise it is a plain string.
    if (p->multiple)
      p->responder.resolve(paths);
    else
      p->responder.resolve(paths.empty() ? OrderedJson() : paths[0]);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Gives null when the calling window is no longer found; GTK then shows the dialog without a
// parent.
GtkWindow* parent_of(const Call& c) {
  Window* w = c.app.window(c.label);
  return w ? w->gtk_window() : nullptr;
}

void message(const Call& c) {
  const std::string kind = c.args.get<std::string>("kind").value_or("info");
  const GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                              : kind == "warning" ? GTK_MESSAGE_WARNING
                                                  : GTK_MESSAGE_INFO;
  // The text is passed through "%s" so that a percent sign in the page's message is not read as a
  // format.
  GtkWidget* d =
      gtk_message_dialog_new(parent_of(c), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                             c.args.get<std::string>("message").value_or("").c_str());
  gtk_window_set_title(GTK_WINDOW(d), c.args.get<std::string>("title").value_or("").c_str());
  gtk_dialog_add_button(GTK_DIALOG(d),
                        c.args.get<std::string>("okButtonLabel").value_or("OK").c_str(),
                        GTK_RESPONSE_OK);
  // Connected before the dialog is shown, as the command returns at once and the answer can only
  // come from this handler.
  g_signal_connect(d, "response", G_CALLBACK(on_response), new Pending(c.responder));
  gtk_widget_show(d);
}

void add_filters(GtkFileChooser* chooser, const ArgReader& o) {
  auto filters = o.json().find("filters");
  if (filters == o.json().end() || !filters->is_array()) return;
  for (const auto& filter : *filters) {
    GtkFileFilter* ff = gtk_file_filter_new();  // the chooser takes it
    gtk_file_filter_set_name(
        ff, ArgReader(filter, o.command()).get<std::string>("name").value_or("").c_str());
    // Extensions come without the dot: "png" becomes the pattern "*.png". Entries that are not
    // strings are skipped.
    if (auto ex = filter.find("extensions"); ex != filter.end() && ex->is_array())
      for (const auto& e : *ex)
        if (e.is_string()) gtk_file_filter_add_pattern(ff, ("*." + e.get<std::string>()).c_str());
    gtk_file_chooser_add_filter(chooser, ff);
  }
}

void choose_file(const Call& c, bool save) {
  // The options may sit in an "options" object or directly among the arguments; the nested object
  // wins when present.
  const ArgReader o = c.args.json().contains("options") && c.args.json()["options"].is_object()
                          ? c.args.object("options")
                          : c.args;
  // Folder choice and multiple selection apply to opening only; a save dialog ignores both and
  // answers with one path.
  const bool directory = !save && o.get<bool>("directory").value_or(false);
  const bool multiple = !save && o.get<bool>("multiple").value_or(false);
  const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* d = gtk_file_chooser_dialog_new(
      o.get<std::string>("title").value_or("").c_str(), parent_of(c), action, "_Cancel",
      GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  // GTK itself asks before an existing file is accepted, so a replaced file has been confirmed by
  // the user.
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (auto path = o.get<std::string>("defaultPath")) {
    // A bare name such as "notes.txt" only fills the name field of a save dialog. With a slash it
    // is taken as a path, which also selects the folder.
    if (save && path->find('/') == std::string::npos)
      gtk_file_chooser_set_current_name(chooser, path->c_str());
    else
      gtk_file_chooser_set_filename(chooser, path->c_str());
  }
  add_filters(chooser, o);
  g_signal_connect(d, "response", G_CALLBACK(on_response),
                   new Pending(c.responder, true, multiple));
  gtk_widget_show(d);
}

void open(const Call& c) {
  choose_file(c, false);
}
void save(const Call& c) {
  choose_file(c, true);
}

constexpr Command kCommands[] = {{"message", message}, {"open", open}, {"save", save}};

}  // namespace

std::unique_ptr<Addon> make_dialog_addon() {
  return std::make_unique<TableAddon>("dialog", kCommands);
}

}  // namespace shell
