// SPDX-License-Identifier: MIT
#include "platform/gtk/settings_dialog.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <array>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <string>

#include "platform/gtk/vanished_window_errors.h"
#include "scene/dialog_picture.h"
#include "platform/image_decoder.h"
#include "settings/settings_dialog_model.h"

namespace velmora::gtk {

namespace {

constexpr const char* kCaption = "Velmora 3D Screensaver";
constexpr int kPictureWidth = 120;
constexpr int kPictureHeight = 184;

// One run of the dialog; lives on runSettingsDialog's stack while its loop runs.
struct Dialog {
    const SettingsDialogEnv* env = nullptr;
    GMainLoop* loop = nullptr;
    GtkWidget* window = nullptr;  // null once destroyed
    GtkWidget* showFps = nullptr;
    GtkWidget* showSeconds = nullptr;
    GtkWidget* cameraSpeed = nullptr;
    GtkWidget* monitors = nullptr;
    GtkWidget* maxFps = nullptr;
    GtkWidget* clockFormat = nullptr;
    GtkWidget* noFlash = nullptr;
    GtkWidget* burnInCare = nullptr;
    GtkWidget* sky = nullptr;
    // The keyboard order of the controls: Save, Cancel, the group's controls, then Credits.
    std::array<GtkWidget*, 12> tabOrder{};
    int endedBySignal = 0;
};

IniLocation locationOf(const SettingsDialogEnv& env) { return env.place.find ? env.place.find() : IniLocation{}; }

void finish(Dialog& d) {
    if (g_main_loop_is_running(d.loop)) g_main_loop_quit(d.loop);
}

// Any decodable picture is shown at the panel's picture size times its density (so the layout
// holds); without one the panel stays empty.
GdkPixbuf* makePicture(const std::optional<RgbImage>& img, int density) {
    if (!img || img->width <= 0 || img->height <= 0) return nullptr;
    const std::size_t rowBytes = static_cast<std::size_t>(img->width) * 3;
    if (img->pixels.size() < rowBytes * static_cast<std::size_t>(img->height)) return nullptr;
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, img->width, img->height);
    if (!pb) return nullptr;
    const int stride = gdk_pixbuf_get_rowstride(pb);
    guchar* dst = gdk_pixbuf_get_pixels(pb);
    for (int y = 0; y < img->height; ++y)
        std::memcpy(dst + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                    img->pixels.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    const int width = kPictureWidth * density, height = kPictureHeight * density;
    if (img->width == width && img->height == height) return pb;
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pb, width, height, GDK_INTERP_BILINEAR);
    g_object_unref(pb);
    return scaled;
}

void setHandCursorOnRealize(GtkWidget* w, gpointer) {
    GdkWindow* win = gtk_widget_get_window(w);
    if (!win) return;
    GdkDisplay* display = gtk_widget_get_display(w);
    GdkCursor* cursor = gdk_cursor_new_from_name(display, "pointer");
    if (!cursor) cursor = gdk_cursor_new_for_display(display, GDK_HAND2);
    gdk_window_set_cursor(win, cursor);
    if (cursor) g_object_unref(cursor);
}

// An event box with its own window, so it can carry the hand cursor and take clicks.
GtkWidget* handCursorBox(GtkWidget* child) {
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), child);
    g_signal_connect(box, "realize", G_CALLBACK(setHandCursorOnRealize), nullptr);
    return box;
}

// The desktop's opener started directly with the address as its one argument, so no shell ever
// parses it. A failure is not reported: the link is a convenience.
void openAddress(const std::string& url) {
    // An address starting with '-' would be taken for an option.
    if (url.empty() || url.front() == '-') return;
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url.c_str()), nullptr};
    GError* err = nullptr;
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                G_SPAWN_STDERR_TO_DEV_NULL);
    if (!g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, nullptr, &err)) g_clear_error(&err);
}

gboolean onLinkReleased(GtkWidget* w, GdkEventButton* e, gpointer p) {
    if (e->button != GDK_BUTTON_PRIMARY) return FALSE;
    // A click is a press and release over the link; releasing elsewhere cancels it.
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    if (e->x < 0 || e->y < 0 || e->x >= a.width || e->y >= a.height) return TRUE;
    openAddress(static_cast<Dialog*>(p)->env->campaignUrl);
    return TRUE;
}

void showMessage(Dialog& d, GtkMessageType type, const std::string& text) {
    // The text goes in as an argument, never as the format: a path may contain '%'.
    const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
    GtkWidget* box =
        gtk_message_dialog_new(GTK_WINDOW(d.window), flags, type, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), kCaption);
    g_object_ref(box);  // it may be destroyed with the dialog while it runs
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    g_object_unref(box);
}

// The notices in a window of their own, in a fixed-width font so that the licence texts keep
// their layout.
void showCredits(Dialog& d) {
    std::string text;
    text.reserve(d.env->notices.size());
    for (char c : d.env->notices)
        if (c != '\r') text += c;
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        text = valid;
        g_free(valid);
    }
    const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
    GtkWidget* box = gtk_dialog_new_with_buttons("Credits", GTK_WINDOW(d.window), flags, "_OK", GTK_RESPONSE_OK, nullptr);
    gtk_window_set_default_size(GTK_WINDOW(box), 720, 480);
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_monospace(GTK_TEXT_VIEW(view), TRUE);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), 6);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), text.c_str(), static_cast<gint>(text.size()));
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(box))), scrolled, TRUE, TRUE, 0);
    gtk_widget_show_all(box);
    g_object_ref(box);  // it may be destroyed with the dialog while it runs
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    g_object_unref(box);
}

void onCredits(GtkButton*, gpointer p) { showCredits(*static_cast<Dialog*>(p)); }

void onSave(GtkButton*, gpointer p) {
    Dialog& d = *static_cast<Dialog*>(p);
    auto ticked = [](GtkWidget* box) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box)) != FALSE; };
    auto chosen = [](GtkWidget* combo) { return gtk_combo_box_get_active(GTK_COMBO_BOX(combo)); };
    const SettingsDialogModel m{
        ticked(d.showFps),     chosen(d.showSeconds), chosen(d.cameraSpeed),    chosen(d.monitors),
        chosen(d.maxFps),      ticked(d.noFlash),     chosen(d.clockFormat), ticked(d.burnInCare),
        chosen(d.sky),
    };
    std::string error;
    try {
        const DialogSave r = saveDialogAt(*d.env->store, d.env->place, m);
        if (r.ok) {
            if (!r.notice.empty()) showMessage(d, GTK_MESSAGE_INFO, r.notice);
            finish(d);
            return;
        }
        error = r.error;
    } catch (const std::exception& e) {
        // Exceptions must not unwind through GTK's C frames.
        error = e.what();
    } catch (...) {
        error = "Unable to save the settings";
    }
    // The dialog stays open with the user's choices, so nothing they picked is lost.
    showMessage(d, GTK_MESSAGE_ERROR, error);
}

void onCancel(GtkButton*, gpointer p) { finish(*static_cast<Dialog*>(p)); }

// SIGTERM and SIGINT end the dialog as Cancel does. Destroying the window also ends a message
// box that may be running its own loop above it.
template <int Signal>
gboolean onSignal(gpointer p) {
    Dialog& d = *static_cast<Dialog*>(p);
    d.endedBySignal = Signal;
    if (d.window) gtk_widget_destroy(d.window);
    finish(d);
    return G_SOURCE_REMOVE;
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer p) {
    finish(*static_cast<Dialog*>(p));
    return TRUE;  // the window is destroyed once the loop has ended
}

void onDestroy(GtkWidget*, gpointer p) {
    Dialog& d = *static_cast<Dialog*>(p);
    d.window = nullptr;
    finish(d);
}

// Errors about the dialog's own window, once shown, if it is destroyed from outside.
void watchVanishing(GtkWidget* window, std::optional<VanishedWindowErrors>& watch) {
#ifdef GDK_WINDOWING_X11
    GdkWindow* w = gtk_widget_get_window(window);
    if (w && GDK_IS_X11_WINDOW(w))
        watch.emplace(gdk_x11_display_get_xdisplay(gdk_window_get_display(w)), gdk_x11_window_get_xid(w));
#else
    (void)window;
    (void)watch;
#endif
}

void moveFocus(Dialog& d, bool forward) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(d.window));
    const int n = static_cast<int>(d.tabOrder.size());
    int at = forward ? -1 : 0;
    // A drop-down list's focus sits on a button inside it.
    for (int i = 0; i < n; ++i) {
        GtkWidget* w = d.tabOrder[static_cast<std::size_t>(i)];
        if (focus && (focus == w || gtk_widget_is_ancestor(focus, w))) at = i;
    }
    for (int step = 1; step <= n; ++step) {
        GtkWidget* w = d.tabOrder[static_cast<std::size_t>(((at + (forward ? step : -step)) % n + n) % n)];
        if (gtk_widget_is_sensitive(w) && gtk_widget_get_visible(w)) {
            gtk_widget_grab_focus(w);
            return;
        }
    }
}

gboolean onKeyPress(GtkWidget*, GdkEventKey* e, gpointer p) {
    Dialog& d = *static_cast<Dialog*>(p);
    switch (e->keyval) {
        case GDK_KEY_Escape:
            finish(d);  // Cancel is the Esc button
            return TRUE;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            // Enter presses the default button, Cancel, wherever the focus is (Save has it when
            // the dialog opens); Space presses the focused button. An open drop-down list takes
            // its own keys before the window sees them.
            finish(d);
            return TRUE;
        case GDK_KEY_Tab:
        case GDK_KEY_KP_Tab:
        case GDK_KEY_ISO_Left_Tab:
            // GTK would order the controls by position; the dialog has its own order.
            moveFocus(d, e->keyval != GDK_KEY_ISO_Left_Tab && !(e->state & GDK_SHIFT_MASK));
            return TRUE;
        default:
            return FALSE;
    }
}

GtkWidget* comboOf(std::span<const std::string_view> items, int active) {
    GtkWidget* combo = gtk_combo_box_text_new();
    for (std::string_view item : items)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), std::string(item).c_str());
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), active);
    gtk_widget_set_size_request(combo, 66, 22);
    gtk_widget_set_valign(combo, GTK_ALIGN_CENTER);
    return combo;
}

GtkWidget* rightAlignedLabel(const char* text) {
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 1.0f);
    gtk_widget_set_size_request(label, 116, -1);
    return label;
}

// Sizes and offsets follow the dialog's 415 x 231 design; the theme may make controls taller,
// and the boxes then grow rather than let controls overlap.
GtkWidget* buildWindow(Dialog& d, const SettingsDialogModel& model) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), kCaption);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);

    // Left: the picture in its bevelled panel.
    GtkWidget* image = gtk_image_new();
    // On a screen GDK scales by 2 or more, the 2x picture as a surface of that density: the
    // same size in the layout, every screen pixel its own.
    std::optional<DialogPicture> pic =
        chooseDialogPicture(d.env->picture, d.env->densePicture, gtk_widget_get_scale_factor(window));
    const int density = pic ? pic->density : 1;
    if (GdkPixbuf* pb = makePicture(pic ? std::optional<RgbImage>(std::move(pic->image)) : std::nullopt, density)) {
        if (density == 1) {
            gtk_image_set_from_pixbuf(GTK_IMAGE(image), pb);
        } else if (cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(pb, density, nullptr)) {
            gtk_image_set_from_surface(GTK_IMAGE(image), surface);
            cairo_surface_destroy(surface);
        }
        g_object_unref(pb);
    }
    gtk_widget_set_size_request(image, kPictureWidth, kPictureHeight);
    GtkWidget* pictureBox = handCursorBox(image);
    gtk_widget_set_halign(pictureBox, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(pictureBox, GTK_ALIGN_CENTER);
    GtkWidget* picturePanel = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(picturePanel), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(picturePanel), pictureBox);
    gtk_widget_set_size_request(picturePanel, 125, 189);
    gtk_widget_set_valign(picturePanel, GTK_ALIGN_START);
    gtk_widget_set_margin_start(picturePanel, 5);
    gtk_widget_set_margin_top(picturePanel, 4);

    // Top right: the title and the link.
    GtkWidget* title = gtk_label_new(kCaption);
    GtkWidget* link = gtk_label_new(d.env->campaignUrl.c_str());
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_foreground_new(0, 0, 0xffff));
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    gtk_label_set_attributes(GTK_LABEL(link), attrs);
    pango_attr_list_unref(attrs);
    GtkWidget* linkBox = handCursorBox(link);
    g_signal_connect(linkBox, "button-release-event", G_CALLBACK(onLinkReleased), &d);
    GtkWidget* panelArea = gtk_fixed_new();
    gtk_fixed_put(GTK_FIXED(panelArea), title, 8, 13);
    gtk_fixed_put(GTK_FIXED(panelArea), linkBox, 8, 35);
    GtkWidget* panel = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(panel), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(panel), panelArea);
    gtk_widget_set_size_request(panel, 275, 68);

    // Bottom right: the settings group.
    auto checkBox = [](const char* caption, bool ticked) {
        GtkWidget* box = gtk_check_button_new_with_label(caption);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), ticked);
        gtk_widget_set_halign(box, GTK_ALIGN_START);
        return box;
    };
    d.showFps = checkBox("Show FPS", model.showFPS);
    d.noFlash = checkBox("No Flashes", model.noFlash);
    d.burnInCare = checkBox("Burn-in Care", model.burnInCare);
    d.showSeconds = comboOf(kShowSecondsItems, model.showSecondsIndex);
    d.cameraSpeed = comboOf(kCameraSpeedItems, model.cameraSpeedIndex);
    // The lists with words are wider than the number lists, starting at the same edge.
    auto wordList = [](GtkWidget* combo) {
        gtk_widget_set_size_request(combo, 100, 22);
        gtk_widget_set_halign(combo, GTK_ALIGN_START);
        return combo;
    };
    d.monitors = wordList(comboOf(kMonitorsItems, model.monitorsIndex));
    d.maxFps = wordList(comboOf(kMaxFpsItems, model.maxFpsIndex));
    d.clockFormat = wordList(comboOf(kClockFormatItems, model.clockFormatIndex));
    d.sky = wordList(comboOf(kSkyItems, model.skyIndex));
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(grid), 11);
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    gtk_widget_set_margin_start(grid, 19);
    gtk_widget_set_margin_end(grid, 8);
    gtk_widget_set_margin_top(grid, 2);
    gtk_widget_set_margin_bottom(grid, 6);
    gtk_grid_attach(GTK_GRID(grid), rightAlignedLabel("Wonder Show Seconds:"), 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), d.showSeconds, 1, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), rightAlignedLabel("Camera Rotation Speed:"), 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), d.cameraSpeed, 1, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), rightAlignedLabel("Monitors:"), 0, 2, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), d.monitors, 1, 2, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), rightAlignedLabel("Frame Rate Cap:"), 0, 3, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), d.maxFps, 1, 3, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), rightAlignedLabel("Clock Format:"), 0, 4, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), d.clockFormat, 1, 4, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), rightAlignedLabel("Sky:"), 0, 5, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), d.sky, 1, 5, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), d.showFps, 0, 6, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), d.noFlash, 1, 6, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), d.burnInCare, 0, 7, 1, 1);
    GtkWidget* group = gtk_frame_new("Settings");
    gtk_container_add(GTK_CONTAINER(group), grid);
    gtk_widget_set_size_request(group, 275, 112);

    GtkWidget* right = gtk_box_new(GTK_ORIENTATION_VERTICAL, 7);
    gtk_box_pack_start(GTK_BOX(right), panel, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(right), group, FALSE, FALSE, 0);
    gtk_widget_set_margin_top(right, 5);
    gtk_widget_set_margin_end(right, 4);

    GtkWidget* top = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(top), picturePanel, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(top), right, FALSE, FALSE, 0);

    // The buttons.
    GtkWidget* save = gtk_button_new_with_label("Save");
    GtkWidget* cancel = gtk_button_new_with_label("Cancel");
    gtk_widget_set_size_request(save, 113, 25);
    gtk_widget_set_size_request(cancel, 113, 25);
    g_signal_connect(save, "clicked", G_CALLBACK(onSave), &d);
    g_signal_connect(cancel, "clicked", G_CALLBACK(onCancel), &d);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 7);
    // Under the picture, clear of Save: the notices the program's star data and fonts require.
    GtkWidget* credits = gtk_button_new_with_mnemonic("_Credits");
    gtk_widget_set_size_request(credits, 72, 25);
    g_signal_connect(credits, "clicked", G_CALLBACK(onCredits), &d);
    gtk_widget_set_sensitive(credits, !d.env->notices.empty());
    gtk_box_pack_start(GTK_BOX(buttons), credits, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(buttons), save, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(buttons), cancel, FALSE, FALSE, 0);
    gtk_widget_set_margin_start(buttons, 5);
    gtk_widget_set_margin_top(buttons, 7);
    gtk_widget_set_margin_bottom(buttons, 6);

    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(content), top, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), buttons, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), content);

    // Cancel is the default button (Enter, handled with the other keys below).
    gtk_widget_set_can_default(cancel, TRUE);
    gtk_window_set_default(GTK_WINDOW(window), cancel);
    gtk_window_set_focus(GTK_WINDOW(window), save);
    d.tabOrder = {save,     cancel,        d.showFps, d.showSeconds, d.cameraSpeed, d.monitors,
                  d.maxFps, d.clockFormat, d.sky,     d.noFlash,     d.burnInCare,  credits};

    g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), &d);
    g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), &d);
    g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), &d);
    return window;
}

}  // namespace

bool runSettingsDialog(const SettingsDialogEnv& env, std::string& error) {
    if (!env.store) {
        error = "the settings dialog has no settings store";
        return false;
    }
    // The program keeps its own locale (numbers are written with a '.'); the dialog's texts are ASCII.
    gtk_disable_setlocale();
    if (!g_get_prgname()) g_set_prgname("velmora3d");
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        error = std::string("cannot show the settings dialog: cannot open the display") +
                (display && *display ? std::string(" ") + display : std::string(" (DISPLAY is not set)"));
        return false;
    }
    // The same window class as the saver's own window; set after initialisation, which resets it.
    gdk_set_program_class("Velmora3D");

    const std::string path = locationOf(env).path;
    const bool exists = env.fileExists && !path.empty() && env.fileExists(path);
    const SettingsDialogModel model = loadDialogModel(*env.store, path, exists);

    Dialog d;
    d.env = &env;
    d.loop = g_main_loop_new(nullptr, FALSE);
    d.window = buildWindow(d, model);
    const guint onTerm = g_unix_signal_add(SIGTERM, onSignal<SIGTERM>, &d);
    const guint onInt = g_unix_signal_add(SIGINT, onSignal<SIGINT>, &d);
    gtk_widget_show_all(d.window);
    {
        std::optional<VanishedWindowErrors> vanished;
        watchVanishing(d.window, vanished);
        g_main_loop_run(d.loop);
        for (guint source : {onTerm, onInt})
            if (GSource* s = g_main_context_find_source_by_id(nullptr, source)) g_source_destroy(s);
        if (env.endedBySignal) *env.endedBySignal = d.endedBySignal;

        if (d.window) gtk_widget_destroy(d.window);
        g_main_loop_unref(d.loop);
        // Let the unmap reach the server before the caller goes on; errors about a window
        // destroyed from outside may still arrive here.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        gdk_display_sync(gdk_display_get_default());
    }
    return true;
}

}  // namespace velmora::gtk
