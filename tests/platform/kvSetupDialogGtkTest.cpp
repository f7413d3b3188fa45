// The GTK setup dialog on an X display, driven by synthesized key and mouse events sent
// to its controls (found by their template ids) from the dialog's own main loop.
#include "kvSetupDialogCases.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>

namespace {

// Milliseconds between two actions: long enough for GTK to handle the last one.
constexpr guint kvActionInterval = 150;
// Ticks to wait for the dialog to appear, or to go after the last action, before giving up.
constexpr int kvPatience = 40;

GtkWidget* kvFindNamed(GtkWidget* widget, const char* name)
{
    if (std::strcmp(gtk_widget_get_name(widget), name) == 0)
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* child = children; child && !found; child = child->next)
        found = kvFindNamed(GTK_WIDGET(child->data), name);
    g_list_free(children);
    return found;
}

GtkWidget* kvFindDialog()
{
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* window = windows; window && !found; window = window->next) {
        const char* title = gtk_window_get_title(GTK_WINDOW(window->data));
        if (title && std::strcmp(title, " Quorvex Glimmerdrop") == 0 && gtk_widget_get_mapped(GTK_WIDGET(window->data)))
            found = GTK_WIDGET(window->data);
    }
    g_list_free(windows);
    return found;
}

struct kvGtkDriver {
    const kvDialogCase* test = nullptr;
    size_t next = 0;
    int downs = 0;
    int waited = 0;
    std::string soundLabel;
    bool gaveUp = false;
};

// A key press and release on control, as the X server would deliver them to the dialog
// window while control has the focus.
void kvSendKey(GtkWidget* window, const char* control, guint key)
{
    GtkWidget* widget = kvFindNamed(window, control);
    ASSERT_NE(widget, nullptr) << control;
    gtk_widget_grab_focus(widget);
    GdkWindow* surface = gtk_widget_get_window(window);
    GdkDisplay* display = gdk_window_get_display(surface);
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    guint16 keycode = 0;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), key, &keys, &count) && count > 0)
        keycode = guint16(keys[0].keycode);
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(surface));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = key;
        event->key.hardware_keycode = keycode;
        gdk_event_set_device(event, keyboard);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

// A click of the first mouse button in the middle of the named button.
void kvClick(GtkWidget* window, const char* control)
{
    GtkWidget* widget = kvFindNamed(window, control);
    ASSERT_NE(widget, nullptr) << control;
    GdkWindow* surface = gtk_button_get_event_window(GTK_BUTTON(widget));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface)));
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(surface));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = gdk_window_get_width(surface) / 2.0;
        event->button.y = gdk_window_get_height(surface) / 2.0;
        event->button.button = 1;
        if (type == GDK_BUTTON_RELEASE)
            event->button.state = GDK_BUTTON1_MASK;
        gdk_event_set_device(event, pointer);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

gboolean kvDriveDialog(gpointer user)
{
    auto* driver = static_cast<kvGtkDriver*>(user);
    GtkWidget* window = kvFindDialog();
    if (!window || driver->next == driver->test->actions.size()) {
        if (++driver->waited > kvPatience) {
            driver->gaveUp = true;
            gtk_main_quit();
            return FALSE;
        }
        return TRUE;
    }
    driver->soundLabel = gtk_button_get_label(GTK_BUTTON(kvFindNamed(window, "1008")));
    switch (driver->test->actions[driver->next++]) {
    case kvDialogAction::Down:
        // The arrow keys and the list's down arrow take turns.
        if (driver->downs++ % 2 == 0)
            kvSendKey(window, "1001", GDK_KEY_Down);
        else
            kvClick(window, "1001-down");
        break;
    case kvDialogAction::Sound: kvSendKey(window, "1008", GDK_KEY_space); break;
    case kvDialogAction::Ok: kvSendKey(window, "1", GDK_KEY_space); break;
    case kvDialogAction::Cancel: kvSendKey(window, "2", GDK_KEY_space); break;
    case kvDialogAction::Escape: kvSendKey(window, "1001", GDK_KEY_Escape); break;
    }
    return TRUE;
}

class kvGtkSetupDialog : public testing::TestWithParam<kvDialogCase> {};

TEST_P(kvGtkSetupDialog, EndsWithTheUsersChoice)
{
    const kvDialogCase& test = GetParam();
    kvGtkDriver driver;
    driver.test = &test;
    const guint source = g_timeout_add(kvActionInterval, kvDriveDialog, &driver);
    kvSetupChoice choice;
    const kvSetupResult result = kvRunSetupDialog(kvDialogItems, choice);
    if (!driver.gaveUp)
        g_source_remove(source);
    ASSERT_NE(result, kvSetupResult::NoDisplay) << "the test needs an X display";
    ASSERT_FALSE(driver.gaveUp) << "the dialog did not end after the last action";
    EXPECT_EQ(result, test.result);
    EXPECT_EQ(choice.modeIndex, test.modeIndex);
    EXPECT_EQ(choice.sound, test.sound);
    EXPECT_EQ(driver.soundLabel, test.soundLabel);
}

INSTANTIATE_TEST_SUITE_P(Cases, kvGtkSetupDialog, testing::ValuesIn(kvDialogCases), kvDialogCaseName);

} // namespace
