// plugin:dialog|...: GTK message and file dialogs, shown without a nested loop; the call is
// answered from the dialog's response.
#include <gtk/gtk.h>

#include "addons.hpp"
#include "common/args.hpp"

namespace shell {
namespace {

struct Pending {
  Responder responder;
  bool file = false, multiple = false;
  explicit Pending(Responder r, bool f = false, bool m = false)
      : responder(std::move(r)), file(f), multiple(m) {}
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> p(static_cast<Pending*>(data));
  if (!p->file) {
    p->responder.resolve(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
  } else if (response != GTK_RESPONSE_ACCEPT) {
    p->responder.resolve(nullptr);
  } else {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    OrderedJson paths = OrderedJson::array();
    for (GSList* f = files; f; f = f->next) {
      paths.push_back(static_cast<const char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
    if (p->multiple)
      p->responder.resolve(paths);
    else
      p->responder.resolve(paths.empty() ? OrderedJson() : paths[0]);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

GtkWindow* parent_of(App& app, const Invocation& call) {
  Window* w = app.window(call.label);
  return w ? w->gtk_window() : nullptr;
}

class DialogAddon final : public Addon {
 public:
  std::string_view name() const override { return "dialog"; }
  bool invoke(App& app, std::string_view cmd, const Invocation& call, const Permission&) override {
    const Json& a = call.args;
    if (cmd == "message") {
      const std::string kind = args::str(a, "kind").value_or("info");
      const GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                                  : kind == "warning" ? GTK_MESSAGE_WARNING
                                                      : GTK_MESSAGE_INFO;
      GtkWidget* d =
          gtk_message_dialog_new(parent_of(app, call), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                 "%s", args::str(a, "message").value_or("").c_str());
      gtk_window_set_title(GTK_WINDOW(d), args::str(a, "title").value_or("").c_str());
      gtk_dialog_add_button(GTK_DIALOG(d), args::str(a, "okButtonLabel").value_or("OK").c_str(),
                            GTK_RESPONSE_OK);
      g_signal_connect(d, "response", G_CALLBACK(on_response), new Pending(call.responder));
      gtk_widget_show(d);
      return true;
    }
    if (cmd == "open" || cmd == "save") {
      const Json o = a.contains("options") && a["options"].is_object() ? a["options"] : a;
      const bool directory = cmd == "open" && args::boolean(o, "directory").value_or(false);
      const bool multiple = cmd == "open" && args::boolean(o, "multiple").value_or(false);
      const GtkFileChooserAction action = cmd == "save" ? GTK_FILE_CHOOSER_ACTION_SAVE
                                          : directory   ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                        : GTK_FILE_CHOOSER_ACTION_OPEN;
      GtkWidget* d = gtk_file_chooser_dialog_new(
          args::str(o, "title").value_or("").c_str(), parent_of(app, call), action, "_Cancel",
          GTK_RESPONSE_CANCEL, cmd == "save" ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
      gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(d), multiple);
      if (cmd == "save") gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(d), TRUE);
      if (auto path = args::str(o, "defaultPath")) {
        if (cmd == "save" && path->find('/') == std::string::npos)
          gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(d), path->c_str());
        else
          gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(d), path->c_str());
      }
      if (auto f = o.find("filters"); f != o.end() && f->is_array())
        for (const auto& filter : *f) {
          GtkFileFilter* ff = gtk_file_filter_new();
          gtk_file_filter_set_name(ff, args::str(filter, "name").value_or("").c_str());
          if (auto ex = filter.find("extensions"); ex != filter.end() && ex->is_array())
            for (const auto& e : *ex)
              if (e.is_string())
                gtk_file_filter_add_pattern(ff, ("*." + e.get<std::string>()).c_str());
          gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(d), ff);
        }
      g_signal_connect(d, "response", G_CALLBACK(on_response),
                       new Pending(call.responder, true, multiple));
      gtk_widget_show(d);
      return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Addon> make_dialog_addon() {
  return std::make_unique<DialogAddon>();
}

}  // namespace shell
