// The GTK setup dialog on an X display, driven by synthesized key, wheel and mouse events
// (keys to the dialog window, as the X server delivers them to whichever control has the
// focus; clicks and the wheel to the controls, found by their template ids), sent from the
// dialog's own main loop.
#include "kvSetupDialogCases.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>

namespace {

// Milliseconds between two actions: long enough for GTK to handle the last one.
constexpr guint kvActionInterval = 150;
// Ticks to wait for the dialog to appear, or to go after the last action, before giving up.
constexpr int kvPatience = 40;

// Searches depth first and returns the first widget with that name, widget itself included, or
// null when the tree has none. The tests pass template ids such as "1001-text", so the dialog must
// give its controls these ids as widget names.
GtkWidget* kvFindNamed(GtkWidget* widget, const char* name)
{
    if (std::strcmp(gtk_widget_get_name(widget), name) == 0)
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    // The list is a new copy that the caller frees, while the widgets in it still belong to the
    // container. Freeing only the list therefore leaves the returned widget valid for as long as
    // the dialog keeps it.
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* child = children; child && !found; child = child->next)
        found = kvFindNamed(GTK_WIDGET(child->data), name);
    g_list_free(children);
    return found;
}

// Gives null until the dialog is mapped, which the driver takes as "wait another tick". No
// reference is taken, so the result is good only for the current tick and is looked up afresh on
// the next.
GtkWidget* kvFindDialog()
{
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* window = windows; window && !found; window = window->next) {
        const char* title = gtk_window_get_title(GTK_WINDOW(window->data));
        // A window without a title gives null here, so the title is tested before strcmp reads it.
        if (title && std::strcmp(title, "Quorvex Glimmerdrop") == 0 && gtk_widget_get_mapped(GTK_WIDGET(window->data)))
            found = GTK_WIDGET(window->data);
    }
    g_list_free(windows);
    return found;
}

// State shared by the timer callback and the test, which owns it on its stack. The label, mode and
// frame fields are overwritten at each action, so in the end they hold what was on show just
// before the last action was sent.
struct kvGtkDriver {
    const kvDialogCase* test = nullptr;
    // Index of the next action to send. It equals the number of actions once all have been sent.
    size_t next = 0;
    // Counts the ticks spent waiting for the dialog and those after the last action together, and
    // is never reset. With 40 ticks of 150 ms the driver gives up on the 41st, after about 6
    // seconds of waiting.
    int waited = 0;
    std::string soundLabel;
    std::string modeShown;
    bool listInsideItsFrame = false;
    bool focusShownWhereItIs = true; // at each action: the list highlighted just while it has the focus
    bool gaveUp = false;
};

// A key press and release, as the X server would deliver them to the dialog window.
void kvSendKey(GtkWidget* window, guint key)
{
    GdkWindow* surface = gtk_widget_get_window(window);
    GdkDisplay* display = gdk_window_get_display(surface);
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    // Stays 0 when the keymap has no key for this value. Otherwise the first key that produces it
    // is used.
    guint16 keycode = 0;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), key, &keys, &count) && count > 0)
        keycode = guint16(keys[0].keycode);
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        // gdk_event_free drops a reference on the event's window, so the event must be given one
        // of its own. Without it each event would take away a reference that belongs to the
        // dialog.
        event->key.window = GDK_WINDOW(g_object_ref(surface));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = key;
        event->key.hardware_keycode = keycode;
        gdk_event_set_device(event, keyboard);
        // Dispatches the event at once instead of queueing it, so the press has been handled
        // before the release is built.
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

// The window that receives the pointer's events over widget.
GdkWindow* kvPointerWindow(GtkWidget* widget)
{
    // A GTK button draws on its parent's window and takes the pointer through a separate input
    // window. gtk_widget_get_window would give the parent's window, and half its size would miss
    // the button.
    return GTK_IS_BUTTON(widget) ? gtk_button_get_event_window(GTK_BUTTON(widget)) : gtk_widget_get_window(widget);
}

GdkDevice* kvPointer(GdkWindow* surface)
{
    return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface)));
}

// One notch of the wheel in the middle of the named control.
void kvWheel(GtkWidget* window, const char* control, GdkScrollDirection direction)
{
    GtkWidget* widget = kvFindNamed(window, control);
    // A failed ASSERT returns from this helper only. The case is marked as failed, and the timer
    // goes on to the next action.
    ASSERT_NE(widget, nullptr) << control;
    GdkWindow* surface = kvPointerWindow(widget);
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(surface));
    event->scroll.send_event = TRUE;
    event->scroll.time = GDK_CURRENT_TIME;
    event->scroll.x = gdk_window_get_width(surface) / 2.0;
    event->scroll.y = gdk_window_get_height(surface) / 2.0;
    event->scroll.direction = direction;
    gdk_event_set_device(event, kvPointer(surface));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// A click of the first mouse button in the middle of the named control.
void kvClick(GtkWidget* window, const char* control)
{
    GtkWidget* widget = kvFindNamed(window, control);
    ASSERT_NE(widget, nullptr) << control;
    GdkWindow* surface = kvPointerWindow(widget);
    GdkDevice* pointer = kvPointer(surface);
    // Both events are needed: a GTK button counts as clicked on the release that follows a press
    // inside it.
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(surface));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = gdk_window_get_width(surface) / 2.0;
        event->button.y = gdk_window_get_height(surface) / 2.0;
        event->button.button = 1;
        // The state tells which buttons were down just before the event, so button 1 is in it for
        // the release but not for the press.
        if (type == GDK_BUTTON_RELEASE)
            event->button.state = GDK_BUTTON1_MASK;
        gdk_event_set_device(event, pointer);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

// Timer callback that sends one action per tick. It first records what the dialog shows, then
// acts, because the action may close the dialog and leave nothing to read. Returning TRUE keeps
// the timer, FALSE removes it.
gboolean kvDriveDialog(gpointer user)
{
    auto* driver = static_cast<kvGtkDriver*>(user);
    GtkWidget* window = kvFindDialog();
    if (!window || driver->next == driver->test->actions.size()) {
        if (++driver->waited > kvPatience) {
            // Tells the test that the timer is already gone, since returning FALSE below makes
            // GLib remove it. Leaving the main loop is what keeps a stuck dialog from hanging the
            // test.
            driver->gaveUp = true;
            gtk_main_quit();
            return FALSE;
        }
        return TRUE;
    }
    driver->soundLabel = gtk_button_get_label(GTK_BUTTON(kvFindNamed(window, "1008")));
    driver->modeShown = gtk_label_get_text(GTK_LABEL(kvFindNamed(window, "1001-text")));
    GtkWidget* spinner = kvFindNamed(window, "1001");
    const bool listHasFocus = gtk_window_get_focus(GTK_WINDOW(window)) == spinner;
    const bool listShowsFocus =
        gtk_style_context_has_class(gtk_widget_get_style_context(kvFindNamed(window, "1001-text")), "kvFocused");
    // Once false it stays false, so a single mismatch at any action fails the case. The frame
    // check below keeps only its latest value.
    driver->focusShownWhereItIs = driver->focusShownWhereItIs && listHasFocus == listShowsFocus;
    GtkAllocation list, group;
    gtk_widget_get_allocation(spinner, &list);
    gtk_widget_get_allocation(kvFindNamed(window, "1011"), &group);
    // Edges that touch still count as inside: a list at x 10 and 100 wide fits a group with the
    // same x and width, as 110 <= 110.
    driver->listInsideItsFrame = list.x >= group.x && list.y >= group.y &&
                                 list.x + list.width <= group.x + group.width &&
                                 list.y + list.height <= group.y + group.height;
    // The index moves on as the action is picked, so after the last one it equals the size, and
    // later ticks only wait for the dialog to go.
    switch (driver->test->actions[driver->next++]) {
    case kvDialogAction::Arrow: kvClick(window, "1001-down"); break;
    case kvDialogAction::WheelDown: kvWheel(window, "1001", GDK_SCROLL_DOWN); break;
    case kvDialogAction::WheelUp: kvWheel(window, "1001", GDK_SCROLL_UP); break;
    case kvDialogAction::KeyDown: kvSendKey(window, GDK_KEY_Down); break;
    case kvDialogAction::KeyUp: kvSendKey(window, GDK_KEY_Up); break;
    case kvDialogAction::PageDown: kvSendKey(window, GDK_KEY_Page_Down); break;
    case kvDialogAction::End: kvSendKey(window, GDK_KEY_End); break;
    case kvDialogAction::Home: kvSendKey(window, GDK_KEY_Home); break;
    case kvDialogAction::Enter: kvSendKey(window, GDK_KEY_Return); break;
    case kvDialogAction::Escape: kvSendKey(window, GDK_KEY_Escape); break;
    case kvDialogAction::FocusList: kvClick(window, "1001"); break;
    // Takes the focus directly, because a click on this button would also press it.
    case kvDialogAction::FocusCancel: gtk_widget_grab_focus(kvFindNamed(window, "2")); break;
    case kvDialogAction::Sound: kvClick(window, "1008"); break;
    case kvDialogAction::Ok: kvClick(window, "1"); break;
    case kvDialogAction::Cancel: kvClick(window, "2"); break;
    }
    return TRUE;
}

class kvGtkSetupDialog : public testing::TestWithParam<kvDialogCase> {};

TEST_P(kvGtkSetupDialog, EndsWithTheUsersChoice)
{
    const kvDialogCase& test = GetParam();
    kvGtkDriver driver;
    driver.test = &test;
    // Must be set before the dialog runs, as kvRunSetupDialog returns only when the dialog has
    // ended. The timer fires inside that call.
    const guint source = g_timeout_add(kvActionInterval, kvDriveDialog, &driver);
    kvSetupChoice choice;
    const kvSetupResult result = kvRunSetupDialog(kvDialogItems, choice);
    // Removing a source that has already gone makes GLib complain, hence the test. It has to come
    // before the ASSERTs: they return early, and a timer left running would use the driver after
    // it has left the stack.
    if (!driver.gaveUp)
        g_source_remove(source);
    ASSERT_NE(result, kvSetupResult::NoDisplay) << "the test needs an X display";
    ASSERT_FALSE(driver.gaveUp) << "the dialog did not end after the last action";
    EXPECT_EQ(result, test.result);
    EXPECT_EQ(choice.modeIndex, test.modeIndex);
    EXPECT_EQ(choice.sound, test.sound);
    EXPECT_EQ(driver.soundLabel, test.soundLabel);
    EXPECT_TRUE(driver.listInsideItsFrame) << "the mode list reaches out of its group box";
    EXPECT_TRUE(driver.focusShownWhereItIs) << "the mode list's focus highlight does not follow the focus";
    // Only a chosen result ties the mode on show to the index. After a cancel the list may stand
    // elsewhere.
    if (test.result == kvSetupResult::Chosen) {
        EXPECT_EQ(driver.modeShown, kvDialogItems[size_t(test.modeIndex)]) << "the mode on show is not the one chosen";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, kvGtkSetupDialog, testing::ValuesIn(kvDialogCases), kvDialogCaseName);

} // namespace
