// The setup dialog on Linux: a GTK 3 window laid out after the Windows dialog template
// (borderless and centred; the two sunken title lines; the display modes in a one-line
// spinner whose arrows step through them; the sound switch; ":))" and ":("). Each
// control is named after its id in the template ("1001" the spinner, "1001-text" the mode
// on show, "1011" its group box, "1008" the sound button, "1" OK, "2" Cancel), so that it
// can be found and driven from outside.
#include "kvSetupDialog.h"

#include "kvInterrupt.h"

#include <SDL.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Pixels per dialog unit of the template.
constexpr int kvUnit = 2;
// The spinner's arrows: each half the list's height, less their borders.
constexpr int kvArrowPixels = 8;
// How often the dialog looks for a quit request (Ctrl-C).
constexpr guint kvQuitCheckMs = 100;

// Compact buttons, so that the controls keep the template's sizes.
const char kvDialogStyle[] =
    "button { padding: 0 4px; min-height: 0; min-width: 0; }"
    ".kvSpinnerArrow { padding: 0; min-height: 0; border-width: 1px; }"
    "#kvDialogBorder { border: 1px solid #808080; }"
    ".kvFocused { background-color: #3465a4; color: #ffffff; }";

struct kvGtkSetupDialog {
    const std::vector<std::string>* items;
    GtkWidget* window = nullptr;
    GtkWidget* spinner = nullptr;
    GtkWidget* modeLabel = nullptr;
    GtkWidget* soundButton = nullptr;
    int32_t index = 0;
    double wheel = 0; // smooth scrolling not yet stepped
    bool sound = true;
    kvSetupResult result = kvSetupResult::Cancelled;
    bool finished = false;
};

void kvApplyStyle()
{
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kvDialogStyle, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

// GTK starts once per process, and only where a display is named: without one,
// gtk_init_check fails anyway, after trying to open it.
bool kvStartGtk()
{
    static const bool started = [] {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            return false;
        // Numbers are parsed and printed in the C locale everywhere in the program.
        gtk_disable_setlocale();
        if (!gtk_init_check(nullptr, nullptr))
            return false;
        kvApplyStyle();
        return true;
    }();
    return started;
}

void kvFinish(kvGtkSetupDialog* dialog, kvSetupResult result)
{
    if (dialog->finished)
        return;
    dialog->finished = true;
    dialog->result = result;
    gtk_main_quit();
}

// Ctrl-C and SIGTERM (caught by kvInterrupt, or else by SDL, started to list the display
// modes, as a quit request) cancel the dialog while it runs.
gboolean kvCheckQuitRequest(gpointer user)
{
    if (kvInterrupted() || (SDL_WasInit(SDL_INIT_EVENTS) && SDL_QuitRequested()))
        kvFinish(static_cast<kvGtkSetupDialog*>(user), kvSetupResult::Cancelled);
    return TRUE;
}

// Shows item index in the spinner: the item on show is always the one the show starts with.
void kvShowItem(kvGtkSetupDialog* dialog, int32_t index)
{
    const int32_t count = int32_t(dialog->items->size());
    dialog->index = kvStepModeIndex(index, count, 0);
    const char* text = count > 0 ? (*dialog->items)[size_t(dialog->index)].c_str() : "";
    gtk_label_set_text(GTK_LABEL(dialog->modeLabel), text);
}

void kvStep(kvGtkSetupDialog* dialog, int32_t steps)
{
    kvShowItem(dialog, kvStepModeIndex(dialog->index, int32_t(dialog->items->size()), steps));
}

// The keys that step the mode list, whichever control has the focus.
bool kvModeKeyOf(guint keyval, kvModeKey* key)
{
    switch (keyval) {
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: *key = kvModeKey::Previous; return true;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: *key = kvModeKey::Next; return true;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: *key = kvModeKey::PageUp; return true;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: *key = kvModeKey::PageDown; return true;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: *key = kvModeKey::First; return true;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: *key = kvModeKey::Last; return true;
    default: return false;
    }
}

// The window sees every key before the control with the focus: the mode keys step the list,
// Enter starts the show and Escape leaves, wherever the focus is.
gboolean kvOnWindowKey(GtkWidget*, GdkEventKey* event, gpointer user)
{
    auto* dialog = static_cast<kvGtkSetupDialog*>(user);
    kvModeKey key;
    if (kvModeKeyOf(event->keyval, &key)) {
        kvShowItem(dialog, kvStepModeIndex(dialog->index, int32_t(dialog->items->size()), key));
        return TRUE;
    }
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: kvFinish(dialog, kvSetupResult::Chosen); return TRUE;
    case GDK_KEY_Escape: kvFinish(dialog, kvSetupResult::Cancelled); return TRUE;
    default: return FALSE;
    }
}

gboolean kvOnDelete(GtkWidget*, GdkEvent*, gpointer user)
{
    kvFinish(static_cast<kvGtkSetupDialog*>(user), kvSetupResult::Cancelled);
    return TRUE;
}

// The wheel steps the list wherever it turns over the dialog; a smooth-scrolling wheel or
// touchpad steps once per notch's worth of movement.
gboolean kvOnWindowScroll(GtkWidget*, GdkEventScroll* event, gpointer user)
{
    auto* dialog = static_cast<kvGtkSetupDialog*>(user);
    switch (event->direction) {
    case GDK_SCROLL_DOWN: kvStep(dialog, 1); break;
    case GDK_SCROLL_UP: kvStep(dialog, -1); break;
    case GDK_SCROLL_SMOOTH: {
        dialog->wheel += event->delta_y;
        const int32_t steps = int32_t(dialog->wheel);
        dialog->wheel -= steps;
        kvStep(dialog, steps);
        break;
    }
    default: break;
    }
    return TRUE;
}

// The list shows that it has the focus by highlighting the item on show, as a list box
// shows its selected item.
void kvOnFocusChange(GtkWindow*, GtkWidget* focus, gpointer user)
{
    auto* dialog = static_cast<kvGtkSetupDialog*>(user);
    GtkStyleContext* style = gtk_widget_get_style_context(dialog->modeLabel);
    if (focus == dialog->spinner)
        gtk_style_context_add_class(style, "kvFocused");
    else
        gtk_style_context_remove_class(style, "kvFocused");
}

gboolean kvOnSpinnerPress(GtkWidget* spinner, GdkEventButton*, gpointer)
{
    gtk_widget_grab_focus(spinner);
    return FALSE;
}

void kvOnDown(GtkButton*, gpointer user)
{
    kvStep(static_cast<kvGtkSetupDialog*>(user), 1);
}

void kvOnUp(GtkButton*, gpointer user)
{
    kvStep(static_cast<kvGtkSetupDialog*>(user), -1);
}

void kvOnSound(GtkButton* button, gpointer user)
{
    auto* dialog = static_cast<kvGtkSetupDialog*>(user);
    dialog->sound = !dialog->sound;
    gtk_button_set_label(button, dialog->sound ? "On" : "Off");
}

void kvOnOk(GtkButton*, gpointer user)
{
    kvFinish(static_cast<kvGtkSetupDialog*>(user), kvSetupResult::Chosen);
}

void kvOnCancel(GtkButton*, gpointer user)
{
    kvFinish(static_cast<kvGtkSetupDialog*>(user), kvSetupResult::Cancelled);
}

// Places widget at the template's (x, y) with its size, all in dialog units.
void kvPlace(GtkWidget* fixed, GtkWidget* widget, int x, int y, int width, int height)
{
    gtk_widget_set_size_request(widget, width * kvUnit, height * kvUnit);
    gtk_fixed_put(GTK_FIXED(fixed), widget, x * kvUnit, y * kvUnit);
}

// A sunken line of centred text, as the template's SS_SUNKEN statics.
GtkWidget* kvSunkenText(const char* text, const char* name)
{
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
    gtk_widget_set_name(frame, name);
    gtk_container_add(GTK_CONTAINER(frame), gtk_label_new(text));
    return frame;
}

// An arrow of the spinner: two of them stack in the list's one line, inside its frame.
GtkWidget* kvArrowButton(const char* icon, const char* name)
{
    GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
    gtk_image_set_pixel_size(GTK_IMAGE(gtk_button_get_image(GTK_BUTTON(button))), kvArrowPixels);
    gtk_widget_set_name(button, name);
    gtk_widget_set_can_focus(button, FALSE);
    gtk_widget_set_vexpand(button, TRUE);
    return button;
}

// The one-line list: the item on show beside its two arrows, in a sunken frame. It takes
// the keyboard focus (the keys and the wheel step it from the window, wherever the focus is).
GtkWidget* kvBuildSpinner(kvGtkSetupDialog* dialog)
{
    GtkWidget* spinner = gtk_event_box_new();
    gtk_widget_set_name(spinner, "1001");
    gtk_widget_set_can_focus(spinner, TRUE);
    gtk_widget_add_events(spinner, GDK_BUTTON_PRESS_MASK);
    dialog->spinner = spinner;
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    dialog->modeLabel = gtk_label_new("");
    gtk_widget_set_name(dialog->modeLabel, "1001-text");
    gtk_label_set_xalign(GTK_LABEL(dialog->modeLabel), 0);
    gtk_widget_set_margin_start(dialog->modeLabel, 2);
    gtk_box_pack_start(GTK_BOX(row), dialog->modeLabel, TRUE, TRUE, 0);
    GtkWidget* arrows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* up = kvArrowButton("pan-up-symbolic", "1001-up");
    GtkWidget* down = kvArrowButton("pan-down-symbolic", "1001-down");
    for (GtkWidget* arrow : {up, down})
        gtk_style_context_add_class(gtk_widget_get_style_context(arrow), "kvSpinnerArrow");
    gtk_box_pack_start(GTK_BOX(arrows), up, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(arrows), down, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(row), arrows, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(frame), row);
    gtk_container_add(GTK_CONTAINER(spinner), frame);
    g_signal_connect(spinner, "button-press-event", G_CALLBACK(kvOnSpinnerPress), dialog);
    g_signal_connect(up, "clicked", G_CALLBACK(kvOnUp), dialog);
    g_signal_connect(down, "clicked", G_CALLBACK(kvOnDown), dialog);
    kvShowItem(dialog, dialog->index);
    return spinner;
}

GtkWidget* kvPushButton(const char* text, const char* name, GCallback handler, kvGtkSetupDialog* dialog)
{
    GtkWidget* button = gtk_button_new_with_label(text);
    gtk_widget_set_name(button, name);
    g_signal_connect(button, "clicked", handler, dialog);
    return button;
}

// The window and its controls, placed and ordered as in the template.
void kvBuildWindow(kvGtkSetupDialog* dialog)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    dialog->window = window;
    gtk_window_set_title(GTK_WINDOW(window), "Quorvex Glimmerdrop");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ALWAYS);
    gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
    g_signal_connect(window, "key-press-event", G_CALLBACK(kvOnWindowKey), dialog);
    g_signal_connect(window, "delete-event", G_CALLBACK(kvOnDelete), dialog);
    gtk_widget_add_events(window, GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    g_signal_connect(window, "scroll-event", G_CALLBACK(kvOnWindowScroll), dialog);
    g_signal_connect(window, "set-focus", G_CALLBACK(kvOnFocusChange), dialog);

    GtkWidget* border = gtk_event_box_new();
    gtk_widget_set_name(border, "kvDialogBorder");
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, 92 * kvUnit, 116 * kvUnit);
    gtk_container_add(GTK_CONTAINER(border), fixed);
    gtk_container_add(GTK_CONTAINER(window), border);

    GtkWidget* displayGroup = gtk_frame_new("Display");
    gtk_widget_set_name(displayGroup, "1011");
    kvPlace(fixed, displayGroup, 6, 30, 78, 30);
    GtkWidget* ok = kvPushButton(":))", "1", G_CALLBACK(kvOnOk), dialog);
    kvPlace(fixed, ok, 24, 96, 60, 14);
    kvPlace(fixed, kvPushButton(":(", "2", G_CALLBACK(kvOnCancel), dialog), 6, 96, 12, 14);
    kvPlace(fixed, kvBuildSpinner(dialog), 12, 42, 66, 12);
    kvPlace(fixed, kvSunkenText("Quorvex", "1009"), 6, 6, 78, 12);
    kvPlace(fixed, kvSunkenText("Glimmerdrop", "1010"), 6, 18, 78, 12);
    kvPlace(fixed, gtk_frame_new("Sound"), 6, 60, 78, 30);
    dialog->soundButton = kvPushButton(dialog->sound ? "On" : "Off", "1008", G_CALLBACK(kvOnSound), dialog);
    kvPlace(fixed, dialog->soundButton, 12, 72, 66, 12);
    // The first tab stop has the focus, as in a dialog whose initialisation returns TRUE.
    gtk_widget_grab_focus(ok);
}

} // namespace

kvSetupResult kvRunSetupDialog(const std::vector<std::string>& items, kvSetupChoice& choice)
{
    if (!kvStartGtk())
        return kvSetupResult::NoDisplay;
    kvGtkSetupDialog dialog;
    dialog.items = &items;
    dialog.index = std::clamp(choice.modeIndex, 0, std::max(int32_t(items.size()) - 1, 0));
    dialog.sound = choice.sound;
    kvBuildWindow(&dialog);
    gtk_widget_show_all(dialog.window);
    const guint quitCheck = g_timeout_add(kvQuitCheckMs, kvCheckQuitRequest, &dialog);
    gtk_main();
    g_source_remove(quitCheck);
    gtk_widget_destroy(dialog.window);
    // Let the window go from the screen before the show's own window opens.
    while (gtk_events_pending())
        gtk_main_iteration();
    if (dialog.result == kvSetupResult::Chosen) {
        choice.modeIndex = dialog.index;
        choice.sound = dialog.sound;
    }
    return dialog.result;
}
