/* The floor of the stack: one GTK 3 window with one WebKitGTK 4.1 view showing a
 * one-line page served from a custom scheme. Start-up and memory of corvel are
 * reported against this program.
 *
 * Prints "[baseline] mapped <epoch ms>" and "[baseline] loaded <epoch ms>" on stdout; with
 * CORVEL_TRACE_STARTUP set it also marks its steps on stderr as corvel's test builds do.
 * --automation lets WebKitWebDriver drive the view, so both programs can be timed the
 * same way.
 *
 * Two echo channels give the bridge benchmark the floor of a page-to-host round trip:
 * POST bench://localhost/echo (a custom-scheme request, as corvel's bridge makes) and the
 * script message handler "echo" with a reply
 * (window.webkit.messageHandlers.echo.postMessage(v) resolves with "echo"). */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static const char PAGE[] = "<!doctype html><html><head><meta charset=utf-8><title>Baseline</title></head>"
                           "<body>Hello from the baseline.</body></html>";

static GtkWidget *window;
static WebKitWebView *view;

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void trace(const char *step) {
    static int on = -1;
    if (on < 0) on = getenv("CORVEL_TRACE_STARTUP") != NULL;
    struct timespec cpu;
    if (!on) return;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    fprintf(stderr, "[Trace] %.3f %.3f %s\n", now_ms(), cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6, step);
}

static const char ECHO[] = "\"echo\"";

static void serve(WebKitURISchemeRequest *request, gpointer data) {
    (void)data;
    if (strcmp(webkit_uri_scheme_request_get_path(request), "/echo") == 0) {
        GInputStream *stream = g_memory_input_stream_new_from_data(ECHO, sizeof ECHO - 1, NULL);
        webkit_uri_scheme_request_finish(request, stream, sizeof ECHO - 1, "application/json");
        g_object_unref(stream);
        return;
    }
    trace("asset /index.html");
    GInputStream *stream = g_memory_input_stream_new_from_data(PAGE, sizeof PAGE - 1, NULL);
    webkit_uri_scheme_request_finish(request, stream, sizeof PAGE - 1, "text/html");
    g_object_unref(stream);
}

static gboolean on_echo_message(WebKitUserContentManager *m, JSCValue *value, WebKitScriptMessageReply *reply,
                                gpointer data) {
    (void)m, (void)data;
    JSCValue *answer = jsc_value_new_string(jsc_value_get_context(value), "echo");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

static gboolean on_map(GtkWidget *w, GdkEvent *e, gpointer data) {
    (void)w, (void)e, (void)data;
    trace("mapped main");
    printf("[baseline] mapped %.3f\n", now_ms());
    fflush(stdout);
    return FALSE;
}

static void on_load(WebKitWebView *v, WebKitLoadEvent ev, gpointer data) {
    (void)v, (void)data;
    if (ev == WEBKIT_LOAD_COMMITTED) trace("load-committed main");
    if (ev == WEBKIT_LOAD_FINISHED) {
        trace("load-finished main");
        printf("[baseline] loaded %.3f\n", now_ms());
        fflush(stdout);
    }
}

static WebKitWebView *on_create_web_view(WebKitAutomationSession *s, gpointer data) {
    (void)s, (void)data;
    return view;
}

static void on_automation_started(WebKitWebContext *ctx, WebKitAutomationSession *s, gpointer data) {
    (void)ctx, (void)data;
    WebKitApplicationInfo *info = webkit_application_info_new();
    webkit_application_info_set_name(info, "corvel-baseline");
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(s, info);
    webkit_application_info_unref(info);
    g_signal_connect(s, "create-web-view", G_CALLBACK(on_create_web_view), NULL);
}

int main(int argc, char **argv) {
    gboolean automation = FALSE;
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--automation") == 0) automation = TRUE;

    trace("main");
    gtk_init(&argc, &argv);
    trace("gtk-init");
    WebKitWebContext *ctx = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(ctx, "bench", serve, NULL, NULL);
    /* The same flags corvel gives its own schemes. */
    WebKitSecurityManager *security = webkit_web_context_get_security_manager(ctx);
    webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");
    if (automation) {
        webkit_web_context_set_automation_allowed(ctx, TRUE);
        g_signal_connect(ctx, "automation-started", G_CALLBACK(on_automation_started), NULL);
    }

    trace("web-context");
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Baseline");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), NULL);

    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx,
                                        "is-controlled-by-automation", automation, NULL));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
    WebKitUserContentManager *content = webkit_web_view_get_user_content_manager(view);
    g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(on_echo_message), NULL);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", NULL);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    webkit_web_view_load_uri(view, "bench://localhost/index.html");
    trace("window-created main");
    gtk_widget_show_all(window);
    trace("setup-main-shown");
    gtk_main();
    return 0;
}
